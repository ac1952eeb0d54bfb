// The signal handlers: what they only mark, and how terminating signals and crashes end the run.
#include "host/process/signals.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace duelsort {
namespace {

// The signal tests run in child processes (death tests): the handlers stay installed for the
// life of a process.
struct RecordingResponder final : SignalResponder {
  struct Terminated {
    int signal_number;
  };
  [[noreturn]] void terminate(int signal_number) override { throw Terminated{signal_number}; }
  void release_terminal() override { ++released; }
  void retake_terminal() override { ++retaken; }
  void redraw() override { ++redraws; }
  int released = 0, retaken = 0, redraws = 0;
};

bool wakeup_readable() {
  pollfd p{signal_wakeup_fd(), POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

[[noreturn]] void check_flags() {
  const bool all_set_up = install_signal_handlers().empty();
  RecordingResponder responder;
  set_signal_responder(&responder);
  bool ok = all_set_up && !wakeup_readable() && !take_break_request();
  raise(SIGINT);
  ok = ok && wakeup_readable() && take_break_request() && !take_break_request();
  drain_signal_wakeup();
  ok = ok && !wakeup_readable();
  // A continue the program did not cause takes the terminal back, which redraws too.
  raise(SIGWINCH);
  raise(SIGCONT);
  handle_pending_signals();
  ok = ok && responder.retaken == 1 && responder.redraws == 0 && resize_count() == 1 &&
       continue_count() == 1;
  raise(SIGWINCH);
  handle_pending_signals();
  handle_pending_signals();
  ok = ok && responder.retaken == 1 && responder.redraws == 1 && responder.released == 0;
  ok = ok && (signal(SIGPIPE, SIG_IGN) == SIG_IGN);
  _exit(ok ? 0 : 1);
}

TEST(Signals, HandlersOnlySetFlagsThatTheMainFlowTakes) {
  EXPECT_EXIT(check_flags(), ::testing::ExitedWithCode(0), "");
}

[[noreturn]] void end_by(int signal_number) {
  // A signal ignored at start stays ignored (as under nohup): start from the default so the
  // test does not depend on how the test run itself was started.
  signal(signal_number, SIG_DFL);
  install_signal_handlers();
  RecordingResponder responder;
  set_signal_responder(&responder);
  raise(signal_number);  // only a flag: the process lives on until the main flow acts
  try {
    handle_pending_signals();
  } catch (const RecordingResponder::Terminated& t) {
    if (t.signal_number != signal_number || terminating_signal() != signal_number) _exit(2);
    std::fputs("ended through the end actions\n", stderr);
    reraise_terminating_signal();
  }
  _exit(3);
}

TEST(Signals, TerminatingSignalsEndThroughTheMainFlowAndAreRaisedAgain) {
  for (const int s : {SIGTERM, SIGHUP, SIGQUIT}) {
    EXPECT_EXIT(end_by(s), ::testing::KilledBySignal(s), "ended through the end actions") << s;
  }
}

void say_restored() {
  const char text[] = "terminal restored\n";
  [[maybe_unused]] ssize_t ignored = write(2, text, sizeof text - 1);
}

[[noreturn]] void crash_with(int signal_number) {
  install_signal_handlers();
  set_emergency_restore(&say_restored);
  raise(signal_number);
  _exit(4);
}

TEST(Signals, CrashesRestoreTheTerminalAndKeepTheirDefaultAction) {
  for (const int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE}) {
    EXPECT_EXIT(crash_with(s), ::testing::KilledBySignal(s), "terminal restored") << s;
  }
}

}  // namespace
}  // namespace duelsort
