// The host terminal under the console: where the screen goes, raw keys, its size, writing to it,
// and giving it back as it was found.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/nonblocking_output.hpp"

namespace duelsort {

// TERM names the Linux console, whose keys and cursor shapes are its own.
bool is_linux_console(std::string_view term);

struct TerminalSize {
  int rows = 0;
  int columns = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

class Terminal {
 public:
  // The screen goes to `out_fd` when it is a terminal, else to `tty_path` when that opens, else
  // nowhere (memory only). Keys come from `in_fd`.
  Terminal(int in_fd, int out_fd, const char* tty_path = "/dev/tty");
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool has_screen() const { return screen_fd_ >= 0; }
  int screen_fd() const { return screen_fd_; }
  bool input_is_terminal() const { return input_is_terminal_; }
  bool output_is_terminal() const { return output_is_terminal_; }  // standard output itself

  // Puts standard input, when it is a terminal, in raw mode: no echo, no line editing, no
  // signals or flow control from keys, no CR/LF translation. The first settings are kept.
  void enter_raw_mode();

  std::optional<TerminalSize> size() const;  // none when the terminal does not say

  // Writes every byte unless the terminal has gone (hang-up, EIO): then false, now and after.
  // Never blocks in write(2): a terminal that takes no bytes is waited for in a poll that a
  // terminating signal ends (the end then writes what it can within a short limit).
  bool write_all(std::string_view bytes);
  bool gone() const { return gone_; }

  // What enter_raw_mode() writes each time it takes the terminal: the keypad's application mode.
  void set_start_sequence(std::string bytes) { start_ = std::move(bytes); }

  // What restore() writes: SGR 0, the default cursor shape, the cursor shown, the normal keypad.
  void set_reset_sequence(std::string bytes);
  const std::string& reset_sequence() const { return reset_; }

  // Writes the reset sequence and puts the first settings back; a second call does nothing until
  // enter_raw_mode() takes the terminal again.
  void restore();

  // Makes this terminal the one the crash path restores (emergency_restore_terminal()).
  void register_for_emergency();

  // What the crash path writes before the reset: the move of a hidden cursor to where the shell's
  // text is to follow. Empty: none.
  void set_emergency_park(std::string_view move);

 private:
  void update_emergency() const;
  // As write_all; the count of bytes left unwritten when the end's limit passed first.
  size_t write_until_stalled(std::string_view bytes);

  int input_fd_;
  std::optional<NonBlockingOutput> screen_;
  int screen_fd_ = -1;
  bool owns_screen_fd_ = false;
  bool input_is_terminal_ = false;
  bool output_is_terminal_ = false;
  bool have_saved_ = false;
  bool raw_ = false;
  bool restored_ = true;
  bool gone_ = false;
  bool registered_ = false;
  termios saved_{};
  std::string start_;
  std::string reset_;
};

// Async-signal-safe: writes the prepared reset sequence and the first termios of the registered
// terminal. Safe to call at any time; does nothing when the terminal is already given back.
void emergency_restore_terminal();

}  // namespace duelsort
