#include "host/terminal/terminal_session.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "host/files/files.hpp"
#include "host/process/clock.hpp"
#include "host/process/signals.hpp"
#include "host/terminal/error_lines.hpp"
#include "host/terminal/nonblocking_output.hpp"

namespace duelsort {
namespace {

// A redirected standard input has no escape sequences: only the built-in forms are known.
KeyDecoder key_decoder(const TerminalEnvironment& environment, const TerminfoEntry& entry,
                       bool input_is_terminal) {
  KeyTable table = input_is_terminal ? KeyTable::for_terminal(entry) : KeyTable::built_in();
  return KeyDecoder(std::move(table), environment.esc_timeout);
}

// ESCDELAY in milliseconds, as ncurses reads it; the default for anything else.
std::chrono::milliseconds esc_delay(const char* value) {
  if (value == nullptr || *value == '\0') return kEscTimeout;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 60000) return kEscTimeout;
  return std::chrono::milliseconds(ms);
}

// How long after asking the terminal its own cursor colour the end waits for the answer, if it
// has not come: left unread, it would reach the shell as typed text.
constexpr std::chrono::milliseconds kOwnColourAnswerWait{300};

// A wake-up by a signal: the signals are acted on, and a SIGINT stands for Ctrl-Break.
bool on_signal() {
  drain_signal_wakeup();
  handle_pending_signals();
  return take_break_request();
}

}  // namespace

TerminalEnvironment TerminalEnvironment::read() {
  TerminalEnvironment environment;
  environment.term = std::getenv("TERM");
  environment.colorterm = std::getenv("COLORTERM");
  const char* no_colour = std::getenv("NO_COLOR");
  environment.no_colour = no_colour != nullptr && *no_colour != '\0';
  const char* tmux = std::getenv("TMUX");
  const char* screen = std::getenv("STY");
  if (tmux != nullptr && *tmux != '\0') {
    environment.multiplexer = Multiplexer::tmux;
  } else if (screen != nullptr && *screen != '\0') {
    environment.multiplexer = Multiplexer::screen;
  }
  environment.esc_timeout = esc_delay(std::getenv("ESCDELAY"));
  environment.utf8 = locale_is_utf8();
  return environment;
}

TerminalSession::SignalHandlers::SignalHandlers() {
  // A closed standard descriptor would otherwise be taken by the signals' wake-up or the terminal.
  if (const int error = open_closed_standard_descriptors(); error != 0) {
    problems.push_back("duelsort: a closed standard descriptor could not be opened on /dev/null (" +
                       std::string(std::strerror(error)) +
                       "); a file the program opens may take its place");
  }
  for (std::string& line : install_signal_handlers()) problems.push_back(std::move(line));
}

TerminalSession::TerminalSession()
    : environment_(TerminalEnvironment::read()),
      terminfo_(TerminfoEntry::load(environment_.term)),
      terminal_(STDIN_FILENO, STDOUT_FILENO),
      presenter_(terminal_, detect_profile(terminfo_, environment_.colorterm, environment_.utf8,
                                           environment_.no_colour, environment_.multiplexer)),
      keys_(STDIN_FILENO, terminal_.input_is_terminal(),
            key_decoder(environment_, terminfo_, terminal_.input_is_terminal()), signal_wakeup_fd(),
            on_signal, system_clock(), take_hang_up) {
  if (terminal_.has_screen()) {
    terminal_.set_start_sequence(presenter_.profile().keypad_on);
    terminal_.set_reset_sequence(reset_sequence(presenter_.profile()));
  }
  terminal_.register_for_emergency();
  set_emergency_restore(&emergency_restore_terminal);
  terminal_.enter_raw_mode();
  if (terminal_.input_is_terminal()) set_input_during_writes(&keys_);
  ask_own_cursor_colour();
}

void TerminalSession::ask_own_cursor_colour() {
  const std::string& query = presenter_.profile().cursor_colour_query;
  if (query.empty() || !terminal_.input_is_terminal() || !terminal_.has_screen()) return;
  keys_.await_colour_reply(
      [this](std::string_view colour) { presenter_.take_own_cursor_colour(colour); },
      system_clock().monotonic() + kOwnColourAnswerWait);
  terminal_.write_all(query);
}

void TerminalSession::take_awaited_answers() {
  keys_.wait_for_awaited_reply();
}

TerminalSession::~TerminalSession() {
  leave_keys_unread();
  take_awaited_answers();
  terminal_.restore();
  // Told only now: written at the start, it would have been cleared away with the screen.
  for (const std::string& line : signals_.problems) write_trimmed_error_line(line);
}

void TerminalSession::leave_keys_unread() {
  set_input_during_writes(nullptr);
}

void TerminalSession::write_plain(std::string_view bytes) {
  write_to_stream(STDOUT_FILENO, bytes);
}

void TerminalSession::write_trimmed_error_line(std::string_view line) {
  const size_t end = line.find_last_not_of(' ');
  write_error_line(line.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace duelsort
