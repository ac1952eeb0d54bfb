#include "services/console_session.hpp"

#include <chrono>
#include <cstdint>

#include "host/process/clock.hpp"
#include "host/terminal/error_lines.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/process_state.hpp"

namespace duelsort {
namespace {

// Long enough to see the message before the key wait starts.
constexpr std::chrono::milliseconds kShortWait{200};

}  // namespace

ConsoleSession::ConsoleSession(TerminalSession& terminal) : terminal_(terminal) {
  reset_process_state(*this);
  set_signal_responder(this);
  terminal_.presenter().on_terminal_gone([this] { terminal_gone(); });
  if (terminal_.terminal().has_screen()) attach_display(&terminal_.presenter());
  attach_key_source(&terminal_.keys(), terminal_.input_is_terminal());
}

ConsoleSession::~ConsoleSession() {
  // With no source, an endless key wait gives end of input at once instead of hanging; queued keys
  // are dropped too.
  attach_key_source(nullptr, true);
  attach_display(nullptr);
  set_signal_responder(nullptr);
}

void ConsoleSession::write_message(std::string_view bytes) {
  if (!messages_on_console()) return TerminalSession::write_plain(bytes);
  for (const char byte : bytes) console_put_char(static_cast<std::uint8_t>(byte));
}

void ConsoleSession::write_message_line_end() {
  if (!messages_on_console()) return TerminalSession::write_plain("\n");
  console_new_line();
}

bool ConsoleSession::streams_are_console() {
  return terminal_.terminal().input_is_terminal() && terminal_.terminal().output_is_terminal();
}

void ConsoleSession::short_wait() {
  present_console();
  system_clock().sleep_for(kShortWait);
}

void ConsoleSession::discard_typed_keys() {
  ::duelsort::discard_typed_keys();
}

void ConsoleSession::wait_for_key_press() {
  present_console();
  ::duelsort::wait_for_key_press();
}

void ConsoleSession::restore_console() {
  ending_ = true;
  if (restored_) return;
  restored_ = true;
  terminal_.leave_keys_unread();  // what is typed now is for the shell that follows
  present_console();
  const bool in_first_column = terminal_.presenter().park_cursor();
  terminal_.take_awaited_answers();
  terminal_.terminal().restore();
  // What standard error gets after the end starts on a line of its own.
  if (terminal_.terminal().has_screen()) note_cursor_left(in_first_column);
}

void ConsoleSession::tell_end_line(std::string_view line) {
  if (!terminal_.terminal().has_screen()) TerminalSession::write_trimmed_error_line(line);
}

void ConsoleSession::terminate(int) {
  end_by_signal();
}

void ConsoleSession::release_terminal() {
  if (restored_) return;  // the end has given it back already
  present_console();
  terminal_.presenter().park_cursor();
  terminal_.terminal().restore();
}

void ConsoleSession::retake_terminal() {
  if (restored_) return;  // a stop after the end: the terminal stays the shell's
  terminal_.terminal().enter_raw_mode();
  terminal_.presenter().redraw_fully();
  present_console();
}

void ConsoleSession::redraw() {
  if (!restored_) present_console();
}

void ConsoleSession::terminal_gone() {
  if (ending_) return;
  take_hang_up();  // the end of SIGHUP, unless SIGHUP is ignored
  end_program();
}

}  // namespace duelsort
