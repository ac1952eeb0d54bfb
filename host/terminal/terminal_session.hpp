// The program's hold on its terminal: at start the terminal's environment is read, the terminal
// taken over, the presenter and the key source built on it and the signals wired; at the end
// the terminal is given back.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys/key_decoder.hpp"
#include "host/keys/key_input.hpp"
#include "host/terminal/presenter.hpp"
#include "host/terminal/terminal.hpp"
#include "host/terminal/terminal_profile.hpp"
#include "host/terminal/terminfo_entry.hpp"

namespace duelsort {

// What the environment says about the terminal, read once at start-up.
struct TerminalEnvironment {
  const char* term = nullptr;       // $TERM: the terminfo entry for the profile and the keys
  const char* colorterm = nullptr;  // $COLORTERM: "truecolor" or "24bit" for exact colours
  bool no_colour = false;           // $NO_COLOR set and not empty: no colours at all
  Multiplexer multiplexer = Multiplexer::none;  // $TMUX or $STY set: tmux's or screen's shapes
  std::chrono::milliseconds esc_timeout = kEscTimeout;  // ESCDELAY
  bool utf8 = true;                                     // the user's LC_CTYPE

  static TerminalEnvironment read();
};

class TerminalSession {
 public:
  // The keys come from standard input; the screen goes to standard output when it is a
  // terminal, else to /dev/tty. Both are taken over as they stand: nothing is cleared yet.
  TerminalSession();
  // Gives the terminal back (SGR 0, the default cursor shape, the first settings), then says on
  // standard error what could not be set up at the start, if anything.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  Terminal& terminal() { return terminal_; }
  Presenter& presenter() { return presenter_; }
  KeySource& keys() { return keys_; }
  bool input_is_terminal() const { return terminal_.input_is_terminal(); }

  // From the end on, the keys typed while a frame waits are left in the terminal, for whatever
  // reads it after the program; until then the key source reads them as they come.
  void leave_keys_unread();
  // Before the terminal is given back: an answer the terminal was asked for at the start and has
  // not given yet is waited for a moment, so that it does not reach the shell as typed text.
  void take_awaited_answers();

  // Bytes for standard output when it is not the terminal: a closed standard output loses them,
  // nothing more; a full one is waited for as long as no terminating signal comes.
  static void write_plain(std::string_view bytes);
  // write_error_line (host/terminal/error_lines.hpp) with the line's trailing blanks left out.
  static void write_trimmed_error_line(std::string_view line);

 private:
  void ask_own_cursor_colour();

  // The handlers come first, before the terminal is touched, and before them the standard
  // descriptors that were closed are opened on /dev/null.
  struct SignalHandlers {
    SignalHandlers();
    std::vector<std::string>
        problems;  // what could not be set up: told on standard error at the end
  };

  SignalHandlers signals_;
  TerminalEnvironment environment_;
  TerminfoEntry terminfo_;  // $TERM's, read once: the profile's and the key table's capabilities
  Terminal terminal_;
  Presenter presenter_;
  FdKeySource keys_;
};

}  // namespace duelsort
