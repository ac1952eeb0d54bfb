// What stands behind a printer device word: a device, a file printed to, or a spooler command.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/files.hpp"
#include "host/printer/command_errors.hpp"

namespace duelsort {

// A printer that takes no byte for this long is a device timeout (ETIMEDOUT, error 24).
inline constexpr std::chrono::milliseconds kPrinterNoProgressTimeout{10000};
// A command told to end (SIGTERM) gets this long before it is killed.
inline constexpr std::chrono::milliseconds kPrinterCommandGrace{1000};
// A command that has taken the whole report gets this long to end before it is taken as stuck.
inline constexpr std::chrono::milliseconds kPrinterCommandEndLimit{30000};

// LPT1 to LPT3.
inline constexpr int kPrinterCount = 3;

// The most bytes a printer holds before it writes them; it also writes at each line's end and
// form feed, so a report goes out a line a write.
inline constexpr std::size_t kPrinterBlock = 512;

// The DUELSORT_LPTn setting for printer n (1 to 3); "" when it is not set or empty.
std::string printer_setting(int n);
// Whether a setting is "|" and a command to print through rather than a path to print to.
inline bool pipes_to_command(std::string_view setting) {
  return setting.starts_with('|');
}
// The file printer n's setting names; "" when it names a command or nothing.
std::string printer_file(int n);

class Printer {
 public:
  Printer() = default;
  Printer(Printer&&) = delete;
  ~Printer();

  // Opens what `setting` names: a path, or "|" and a command run by /bin/sh -c with the printed
  // bytes on its standard input, its standard output on /dev/null and its standard error kept
  // (command_errors.hpp); "" is the machine's default printer (default_printer.hpp).
  // Returns 0 or errno; any failure means the printer is not present.
  int open(int n, const std::string& setting);
  // Sends one byte: held until a CR LF, a form feed or a full block, then written with the ones
  // before it. 0 or errno, ETIMEDOUT when the printer took nothing for the timeout; the bytes held
  // when a write fails are dropped with it. `column` is the caller's count of the line when it
  // sent the byte, given back by untaken_column().
  int send(std::uint8_t byte, int column = 0);
  // After a send that failed: the column sent with the first byte the printer did not take, where
  // a caller that sent each byte alone would have stopped.
  int untaken_column() const { return untaken_column_; }
  // Writes what is held and releases the printer; a command is waited for, for the end limit at
  // most, and EIO reports that it failed, did not end in time or left bytes of the report unread
  // (where the system can tell: it is then ended as soon as it lets go of its input). After a
  // send's timeout the command is stuck, and while a terminating signal ends the program it is not
  // waited for. A command not waited for, or not ended in time, is ended (SIGTERM to its process
  // group, SIGKILL a second later unless only zombies of it are left by then).
  int close();
  // The lines for standard error about the command that the last close() found failing, what it
  // said last among them; none when it did not fail or the program is ending by a signal.
  const std::vector<std::string>& complaint() const { return complaint_; }

  void set_timeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  // How long an ended command has after SIGTERM, and how long a command has to end after its
  // channel is closed; only tests change them.
  void set_grace(std::chrono::milliseconds grace) { grace_ = grace; }
  void set_end_limit(std::chrono::milliseconds limit) { end_limit_ = limit; }

 private:
  int open_default(int n);
  int open_path(const std::string& path, bool create);
  int start_command(const std::string& command);
  int write_held();    // what is held, all of it or an error
  void watch_input();  // takes the view of the command's readers just before its input is closed
  // Its wait status, or none when it has not ended by the end limit.
  std::optional<int> wait_for_command();
  int end_command() noexcept;  // SIGTERM to its group, SIGKILL a second later; its wait status
  std::string failure(int status, bool never_ended) const;

  File out_;
  std::array<std::uint8_t, kPrinterBlock> held_{};
  std::array<int, kPrinterBlock> held_columns_{};
  std::size_t held_size_ = 0;
  int untaken_column_ = 0;
  std::uint8_t last_sent_ = 0;  // a CR before a LF ends a line, even across a block's end
  pid_t command_ = -1;
  int number_ = 0;
  std::string command_text_;
  CommandErrors errors_;
  std::vector<std::string> complaint_;
  bool stuck_ = false;
  // A send met EPIPE, or the command left bytes of the report unread.
  bool stopped_reading_ = false;
  // From the closing of the command's input until it has ended, where the system can tell them: a
  // read end of our own, counting what it leaves there unread, and the news of its letting go.
  File unread_;
  File input_released_;
  bool released_ = false;
  bool dropped_report_ = false;  // it let go of its input with the report in it, and was ended
  std::chrono::milliseconds timeout_ = kPrinterNoProgressTimeout;
  std::chrono::milliseconds grace_ = kPrinterCommandGrace;
  std::chrono::milliseconds end_limit_ = kPrinterCommandEndLimit;
};

}  // namespace duelsort
