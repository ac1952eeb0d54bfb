/*
 * Checks Terminal on a pseudo-terminal: the object works on the slave side, while the test looks
 * at the slave's settings and reads or sizes the screen from the master side. The fixture keeps
 * the settings found before a Terminal touches them, and the raw mode and restore tests compare
 * against that copy. The other tests cover the choice of screen, the window size, and writes that
 * meet a full buffer or a hang-up.
 */
#include "host/terminal/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "pipe_support.hpp"
#include "pty_support.hpp"

namespace duelsort {
namespace {

class TerminalOnPty : public PtyTest {
 protected:
  void SetUp() override {
    // The base goes first because slave_ must be open before its settings can be read.
    PtyTest::SetUp();
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  termios now() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  // Compares field by field, since termios may hold padding that a memcmp of the whole would
  // include. Line speeds are not compared.
  static bool same(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
  }

  termios before_{};
};

TEST_F(TerminalOnPty, ScreenGoesToStdoutThenTheTtyThenNowhere) {
  const Pipe pipe;
  // The path is a fallback for when out_fd is no terminal. output_is_terminal speaks of out_fd
  // alone, so the second row has a screen and still reports false.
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
    // With ISIG off, Ctrl-C arrives as a byte instead of a signal; with ICRNL off, Enter stays CR
    // and is not turned into LF.
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_oflag, before_.c_oflag) << "output processing is left alone";

    terminal.restore();
    EXPECT_TRUE(same(now(), before_));
    EXPECT_EQ(drain(), "\x1b[0m\x1b[?25h");
    terminal.restore();
    EXPECT_EQ(drain(), "") << "a second restore does nothing";

    // Entering raw mode again makes the next restore count: the destructor at the end of this
    // block puts the settings back and sends the reset sequence a second time.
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
  // Raw mode concerns the input, here a pipe, so the pty keeps its settings although it is the
  // output.
  terminal.enter_raw_mode();
  EXPECT_TRUE(same(now(), before_));
}

TEST_F(TerminalOnPty, EmergencyRestoreUsesThePreparedCopy) {
  Terminal terminal(slave_, slave_, nullptr);
  terminal.set_reset_sequence("\x1b[0m\x1b[?25h");
  terminal.register_for_emergency();
  terminal.enter_raw_mode();
  // A free function that is handed no Terminal, so it depends on the registration above.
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
  // A size of 0 by 0 means that none was set, and gives nullopt rather than an empty screen. The
  // same object sees the change, so the size is asked for on each call.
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
  // Far more than a pty buffers, so the writer is bound to find it full.
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>('a' + i % 26);
  std::string received;
  // Has to read while write_all runs, or room would never come. The string is compared only after
  // the join, when the thread no longer appends to it.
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
  // Closing the master hangs up the slave; -1 then keeps the closed descriptor's number from being
  // used again.
  close(master_);
  master_ = -1;
  EXPECT_FALSE(terminal.write_all("lost"));
  EXPECT_TRUE(terminal.gone());
  EXPECT_FALSE(terminal.write_all("more"));
  terminal.restore();  // must neither hang nor fail
}

}  // namespace
}  // namespace duelsort
