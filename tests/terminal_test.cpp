#include "host/terminal/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "host/process/signals.hpp"
#include "pipe_support.hpp"
#include "pty_support.hpp"

namespace duelsort {
namespace {

class TerminalOnPty : public PtyTest {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  termios now() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  static bool same(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
  }

  termios before_{};
};

TEST_F(TerminalOnPty, ScreenGoesToStdoutThenTheTtyThenNowhere) {
  const Pipe pipe;
  struct Row {
    int out_fd;
    const char* tty_path;
    bool has_screen;
    bool output_is_terminal;
  };
  const Row rows[] = {
      {slave_, "/nonexistent/tty", true, true},
      {pipe.write_end, name_, true, false},  // standard output redirected: the controlling terminal
      {pipe.write_end, "/nonexistent/tty", false, false},
      {pipe.write_end, "/dev/null", false, false},  // opens, but is no terminal
      {pipe.write_end, nullptr, false, false},
  };
  for (const Row& row : rows) {
    Terminal terminal(slave_, row.out_fd, row.tty_path);
    EXPECT_EQ(terminal.has_screen(), row.has_screen) << (row.tty_path ? row.tty_path : "-");
    EXPECT_EQ(terminal.output_is_terminal(), row.output_is_terminal);
    EXPECT_TRUE(terminal.input_is_terminal());
    EXPECT_TRUE(terminal.write_all("ok")) << "memory only takes everything";
  }
}

TEST_F(TerminalOnPty, RawModeAndBackToTheFirstSettings) {
  {
    Terminal terminal(slave_, slave_, nullptr);
    terminal.set_reset_sequence("\x1b[0m\x1b[?25h");
    terminal.enter_raw_mode();
    const termios raw = now();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_oflag, before_.c_oflag) << "output processing is left alone";

    terminal.restore();
    EXPECT_TRUE(same(now(), before_));
    EXPECT_EQ(drain(), "\x1b[0m\x1b[?25h");
    terminal.restore();
    EXPECT_EQ(drain(), "") << "a second restore does nothing";

    terminal.enter_raw_mode();  // taken back after a stop
    EXPECT_EQ(now().c_lflag & ICANON, 0u);
  }
  EXPECT_TRUE(same(now(), before_)) << "the destructor restores too";
  EXPECT_EQ(drain(), "\x1b[0m\x1b[?25h");
}

TEST_F(TerminalOnPty, InputThatIsNoTerminalIsLeftAlone) {
  const Pipe pipe;
  Terminal terminal(pipe.read_end, slave_, nullptr);
  EXPECT_FALSE(terminal.input_is_terminal());
  terminal.enter_raw_mode();
  EXPECT_TRUE(same(now(), before_));
}

TEST_F(TerminalOnPty, EmergencyRestoreUsesThePreparedCopy) {
  Terminal terminal(slave_, slave_, nullptr);
  terminal.set_reset_sequence("\x1b[0m\x1b[?25h");
  terminal.register_for_emergency();
  terminal.enter_raw_mode();
  emergency_restore_terminal();
  EXPECT_TRUE(same(now(), before_));
  EXPECT_EQ(drain(), "\x1b[0m\x1b[?25h");
  emergency_restore_terminal();
  EXPECT_EQ(drain(), "") << "once only";
}

TEST_F(TerminalOnPty, SizeComesFromTheTerminal) {
  winsize w{30, 100, 0, 0};
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &w), 0);
  Terminal terminal(slave_, slave_, nullptr);
  EXPECT_EQ(terminal.size(), (TerminalSize{30, 100}));
  winsize none{0, 0, 0, 0};
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &none), 0);
  EXPECT_EQ(terminal.size(), std::nullopt);
}

TEST_F(TerminalOnPty, LargeWritesArriveWholeOnANonBlockingTerminal) {
  // A terminal another program left non-blocking: EAGAIN waits for room instead of losing bytes.
  fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK);
  termios t = before_;
  cfmakeraw(&t);
  tcsetattr(slave_, TCSANOW, &t);
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>('a' + i % 26);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    while (received.size() < bytes.size()) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
  });
  Terminal terminal(slave_, slave_, nullptr);
  EXPECT_TRUE(terminal.write_all(bytes));
  reader.join();
  EXPECT_EQ(received, bytes);
}

TEST_F(TerminalOnPty, AHungUpTerminalEndsWritingForGood) {
  Terminal terminal(slave_, slave_, nullptr);
  close(master_);
  master_ = -1;
  EXPECT_FALSE(terminal.write_all("lost"));
  EXPECT_TRUE(terminal.gone());
  EXPECT_FALSE(terminal.write_all("more"));
  terminal.restore();  // must neither hang nor fail
}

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
