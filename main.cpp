// The entry point: takes the terminal over, wires the host under the services, runs the program
// and gives the terminal back on every way out.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.hpp"
#include "host/presenter.hpp"
#include "host/signals.hpp"
#include "host/terminal.hpp"
#include "ranking/driver.hpp"
#include "services/channels.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

// Long enough to see the message before the key wait starts.
constexpr std::chrono::milliseconds kShortWait{200};

void write_plain(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed or full standard output loses the message, nothing more
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The ends of the program and the signals, on the real terminal.
class TerminalSession final : public LifetimeHost, public SignalResponder {
 public:
  TerminalSession(Terminal& terminal, Presenter& presenter)
      : terminal_(terminal), presenter_(presenter) {}

  void write_message(std::string_view bytes) override {
    if (!messages_on_console()) return write_plain(bytes);
    for (const char byte : bytes) console_put_char(static_cast<std::uint8_t>(byte));
  }
  void write_message_line_end() override {
    if (!messages_on_console()) return write_plain("\n");
    console_new_line();
  }
  bool streams_are_console() override {
    return terminal_.input_is_terminal() && terminal_.output_is_terminal();
  }
  void short_wait() override {
    present_console();
    system_clock().sleep_for(kShortWait);
  }
  void discard_typed_keys() override { ::duelsort::discard_typed_keys(); }
  void wait_for_key_press() override {
    present_console();
    ::duelsort::wait_for_key_press();
  }
  void bell() override { console_bell(); }

  // The last screen stays; the cursor shows where the console cursor is, in its first shape.
  void restore_console() override {
    ending_ = true;
    if (restored_) return;
    restored_ = true;
    present_console();
    terminal_.restore();
  }

  [[noreturn]] void terminate(int) override { end_program(); }
  void release_terminal() override {
    present_console();
    terminal_.restore();
  }
  void retake_terminal() override {
    terminal_.enter_raw_mode();
    presenter_.redraw_fully();
    present_console();
  }
  void redraw() override {
    if (!restored_) present_console();
  }

  // A terminal that went away (hang-up) ends the run the normal way; its writes are skipped.
  void terminal_gone() {
    if (!ending_) end_program();
  }

 private:
  bool messages_on_console() const { return terminal_.output_is_terminal(); }

  Terminal& terminal_;
  Presenter& presenter_;
  bool ending_ = false;
  bool restored_ = false;
};

int run(int argc, char** argv) {
  install_signal_handlers();
  Terminal terminal(STDIN_FILENO, STDOUT_FILENO);
  Presenter presenter(terminal, detect_profile(terminal.screen_fd(), std::getenv("TERM"),
                                               std::getenv("COLORTERM"), locale_is_utf8()));
  if (terminal.has_screen()) terminal.set_reset_sequence(reset_sequence(presenter.profile()));
  terminal.register_for_emergency();
  set_emergency_restore(&emergency_restore_terminal);
  terminal.enter_raw_mode();  // the console is taken over as it stands: nothing is cleared yet

  TerminalSession session(terminal, presenter);
  set_signal_responder(&session);
  presenter.on_terminal_gone([&session] { session.terminal_gone(); });
  if (terminal.has_screen()) attach_display(&presenter);

  int status = 0;
  try {
    start_program(session);
    start_channels(std::vector<std::string>(argv + 1, argv + argc));
    start_keyboard(STDIN_FILENO, terminal.input_is_terminal());
    run_program();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  } catch (const std::exception& failure) {
    session.restore_console();
    std::fprintf(stderr, "duelsort: internal error: %s\n", failure.what());
    status = EXIT_FAILURE;
  }
  attach_display(nullptr);
  set_signal_responder(nullptr);
  terminal.restore();
  return status;
}

}  // namespace
}  // namespace duelsort

int main(int argc, char** argv) {
  const int status = duelsort::run(argc, argv);
  // SIGTERM, SIGHUP and SIGQUIT end through the normal end, then with their own default action.
  duelsort::reraise_terminating_signal();
  return status;
}
