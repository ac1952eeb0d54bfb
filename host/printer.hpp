// What stands behind a printer device word: a device, a file printed to, or a spooler command.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "host/files.hpp"

namespace duelsort {

// A printer that takes no byte for this long is reported as not ready.
inline constexpr std::chrono::milliseconds kPrinterNoProgressTimeout{10000};
// A command told to end (SIGTERM) gets this long before it is killed.
inline constexpr std::chrono::milliseconds kPrinterCommandGrace{1000};

// The DUELSORT_LPTn setting for printer n (1 to 3); "" when it is not set or empty.
std::string printer_setting(int n);

class Printer {
 public:
  Printer() = default;
  Printer(Printer&&) = delete;
  ~Printer();

  // Opens what `setting` names: a path, or "|" and a command run by /bin/sh -c with the printed
  // bytes on its standard input; "" is the machine's default printer (default_printer.hpp).
  // Returns 0 or errno; any failure means the printer is not present.
  int open(int n, const std::string& setting);
  // Sends one byte; 0 or errno, ETIMEDOUT when the printer took nothing for the timeout.
  int send(std::uint8_t byte);
  // Releases the printer; a command is waited for, and EIO reports that it failed. After a
  // timeout the command is stuck, and while a terminating signal ends the program it is not
  // waited for: either way it is ended (SIGTERM to its process group, SIGKILL a second later
  // unless only zombies of it are left by then).
  int close();

  void set_timeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  // How long an ended command has after SIGTERM; only tests change it.
  void set_grace(std::chrono::milliseconds grace) { grace_ = grace; }

 private:
  int open_default(int n);
  int open_path(const std::string& path, bool create);
  int start_command(const std::string& command);
  int write_byte(std::uint8_t byte);
  int wait_for_command();      // returns its wait status
  int end_command() noexcept;  // SIGTERM to its group, SIGKILL a second later; its wait status

  File out_;
  pid_t command_ = -1;
  bool stuck_ = false;
  std::chrono::milliseconds timeout_ = kPrinterNoProgressTimeout;
  std::chrono::milliseconds grace_ = kPrinterCommandGrace;
};

}  // namespace duelsort
