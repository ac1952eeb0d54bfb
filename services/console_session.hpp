// The console on a terminal session: the console is shown by the session's presenter, the keys
// come from its key source, and the ends of the program and the signals act on its terminal.
#pragma once

#include <string_view>

#include "host/process/signals.hpp"
#include "host/terminal/terminal_session.hpp"
#include "services/program_lifetime.hpp"

namespace duelsort {

class ConsoleSession final : public LifetimeHost, public SignalResponder {
 public:
  // The services from their start state, with the console, the keyboard and the signals wired
  // to `terminal` and this session for the ends of the program; the destructor unwires them.
  explicit ConsoleSession(TerminalSession& terminal);
  ~ConsoleSession() override;
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  void write_message(std::string_view bytes) override;
  void write_message_line_end() override;
  bool streams_are_console() override;
  void short_wait() override;
  void discard_typed_keys() override;
  void wait_for_key_press() override;
  // The last screen stays; the cursor shows where the console cursor is, in its first shape.
  void restore_console() override;
  // With no terminal at all the screen is in memory only: the line goes to standard error.
  void tell_end_line(std::string_view line) override;

  [[noreturn]] void terminate(int signal_number) override;
  void release_terminal() override;
  void retake_terminal() override;
  void redraw() override;

 private:
  // A terminal that went away (hang-up) ends the run as SIGHUP does; its writes are skipped.
  void terminal_gone();
  bool messages_on_console() const { return terminal_.terminal().output_is_terminal(); }

  TerminalSession& terminal_;
  bool ending_ = false;
  bool restored_ = false;
};

}  // namespace duelsort
