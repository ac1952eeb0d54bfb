// Key presses from an input descriptor: a terminal's bytes through the decoder, a redirected
// input's bytes as they are, the signal wake-up and the discard; and the key poll on a terminal,
// which sleeps until something happens: no timed wake-ups while a user thinks about a pair.
#include "host/keys/key_input.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fake_clock.hpp"
#include "host/process/clock.hpp"
#include "host/process/signals.hpp"
#include "pipe_support.hpp"
#include "services/keyboard.hpp"

namespace duelsort {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

std::string next(KeySource& source, milliseconds timeout = kWaitWithoutLimit) {
  KeyPress key;
  switch (source.next_key(key, timeout)) {
    case KeyWait::nothing:
      return "nothing";
    case KeyWait::end_of_input:
      return "end";
    case KeyWait::key:
      break;
  }
  return key.kind == KeyPress::Kind::ctrl_break ? "break" : key_text(key);
}

TEST(FdKeySource, DecodesATerminalsBytes) {
  Pipe input;
  FdKeySource source(input.read_end, true, KeyDecoder(KeyTable::built_in()), -1, nullptr,
                     system_clock());
  EXPECT_EQ(next(source, milliseconds(0)), "nothing");
  input.write_bytes("a\x1b[B\xc3\xa9");
  EXPECT_EQ(next(source), "a");
  EXPECT_EQ(next(source), std::string("\0P", 2));
  EXPECT_EQ(next(source), "\x82");
  // A lone ESC becomes Esc once the input has been quiet for the timeout.
  input.write_bytes("\x1b");
  EXPECT_EQ(next(source), "\x1b");
  input.write_bytes("\x1b[1;5");  // cut off by the end of the input: dropped
  input.close_write();
  EXPECT_EQ(next(source), "end");
  EXPECT_EQ(next(source, milliseconds(0)), "end");
}

TEST(FdKeySource, RedirectedInputGivesEveryByteAsItIs) {
  Pipe input;
  FdKeySource source(input.read_end, false, KeyDecoder(KeyTable::built_in()), -1, nullptr,
                     system_clock());
  input.write_bytes("\x1b[A\x7f");
  input.close_write();
  for (std::string_view want : {"\x1b", "[", "A", "\x7f", "end"}) EXPECT_EQ(next(source), want);
}

TEST(FdKeySource, SignalWakeupBringsCtrlBreak) {
  Pipe input;
  Pipe wakeup;
  int checks = 0;
  FdKeySource source(
      input.read_end, true, KeyDecoder(KeyTable::built_in()), wakeup.read_end,
      [&] {
        char byte;
        EXPECT_EQ(read(wakeup.read_end, &byte, 1), 1);
        return ++checks == 1;  // the first wake-up is a SIGINT, the second another signal
      },
      system_clock());
  wakeup.write_bytes("s");
  EXPECT_EQ(next(source), "break");
  wakeup.write_bytes("s");
  EXPECT_EQ(next(source, milliseconds(20)), "nothing");
  EXPECT_EQ(checks, 2);
}

TEST(FdKeySource, DiscardDropsWhatWasTyped) {
  Pipe input;
  FdKeySource source(input.read_end, true, KeyDecoder(KeyTable::built_in()), -1, nullptr,
                     system_clock());
  input.write_bytes("abc\x1b[");
  EXPECT_EQ(next(source), "a");
  source.discard();
  EXPECT_EQ(next(source, milliseconds(0)), "nothing");
  input.write_bytes("z");
  EXPECT_EQ(next(source), "z");
}

// --- the key poll on a terminal -------------------------------------------------------------

std::string poll() {
  return std::string(poll_key().bytes());
}

// Writes `bytes` to `pipe` a while after the poll has started sleeping.
std::thread later(const Pipe& pipe, std::string_view bytes) {
  return std::thread([&pipe, bytes] {
    std::this_thread::sleep_for(50ms);
    pipe.write_bytes(bytes);
  });
}

TEST(KeyWait, ThePollSleepsUntilAByteComes) {
  Pipe input;
  FdKeySource source(input.read_end, true, KeyDecoder(KeyTable::built_in()), -1, nullptr,
                     system_clock());
  attach_key_source(&source, true);
  std::thread typist = later(input, "a");
  EXPECT_EQ(poll(), "a") << "the poll woke up before anything happened";
  typist.join();
  input.write_bytes("bc");
  EXPECT_EQ(poll(), "b") << "a waiting key is taken at once";
  EXPECT_EQ(poll(), "c");
}

TEST(KeyWait, ALoneEscIsTakenAtItsDeadlineWithinOnePoll) {
  Pipe input;
  FdKeySource source(input.read_end, true, KeyDecoder(KeyTable::built_in(), 30ms), -1, nullptr,
                     system_clock());
  attach_key_source(&source, true);
  std::thread typist = later(input, "\x1b");
  EXPECT_EQ(poll(), "\x1b");
  typist.join();
}

TEST(KeyWait, AWakeUpThatMakesNoKeyGivesNothing) {
  Pipe input;
  Pipe wakeup;
  int checks = 0;
  FdKeySource source(
      input.read_end, true, KeyDecoder(KeyTable::built_in()), wakeup.read_end,
      [&] {
        char byte;
        EXPECT_EQ(read(wakeup.read_end, &byte, 1), 1);
        ++checks;
        return false;  // a resize, say: the caller's loop presents again and polls on
      },
      system_clock());
  attach_key_source(&source, true);
  std::thread signal = later(wakeup, "s");
  EXPECT_EQ(poll(), "");
  signal.join();
  EXPECT_EQ(checks, 1);
}

void ignore_signal(int) {}

// A signal that only interrupts, for the time of a test: its handler does nothing.
class QuietSignal {
 public:
  explicit QuietSignal(int number) : number_(number) {
    struct sigaction quiet {};
    quiet.sa_handler = ignore_signal;
    sigemptyset(&quiet.sa_mask);
    EXPECT_EQ(sigaction(number_, &quiet, &previous_), 0);
  }
  ~QuietSignal() { sigaction(number_, &previous_, nullptr); }
  QuietSignal(const QuietSignal&) = delete;
  QuietSignal& operator=(const QuietSignal&) = delete;

 private:
  int number_;
  struct sigaction previous_ {};
};

// With no wake-up descriptor (none could be made), the signal that interrupts the poll is acted on.
TEST(KeyWait, WithoutAWakeUpDescriptorAnInterruptedPollActsOnTheSignal) {
  const QuietSignal usr2(SIGUSR2);
  Pipe input;
  int checks = 0;
  FdKeySource source(
      input.read_end, true, KeyDecoder(KeyTable::built_in()), -1,
      [&] {
        ++checks;
        return true;  // a SIGINT: Ctrl-Break
      },
      system_clock());
  const pthread_t waiting = pthread_self();
  std::thread sender([waiting] {
    std::this_thread::sleep_for(50ms);
    pthread_kill(waiting, SIGUSR2);
  });
  KeyPress key;
  EXPECT_EQ(source.next_key(key, 5s), KeyWait::key) << "the signal was not acted on";
  sender.join();
  EXPECT_EQ(key, KeyPress::ctrl_break());
  EXPECT_EQ(checks, 1);
}

// The end waits for the terminal's colour answer until its deadline: a signal meanwhile (a resize)
// does not cut the wait short, or the answer would come after the end, for the shell as typed text.
TEST(FdKeySource, TheWaitForTheColourAnswerOutlastsASignal) {
  const QuietSignal usr2(SIGUSR2);
  Pipe input;
  FdKeySource source(input.read_end, true, KeyDecoder(KeyTable::built_in()), -1, nullptr,
                     system_clock());
  std::string told;
  source.await_colour_reply([&](std::string_view colour) { told = colour; },
                            system_clock().monotonic() + 5s);
  const pthread_t waiting = pthread_self();
  std::thread terminal([waiting, &input] {
    std::this_thread::sleep_for(50ms);
    pthread_kill(waiting, SIGUSR2);
    std::this_thread::sleep_for(50ms);
    input.write_bytes("\x1b]10;rgb:1/2/3\x1b\\");
  });
  source.wait_for_awaited_reply();
  terminal.join();
  EXPECT_EQ(told, "rgb:1/2/3");
}

// Something due later (an answer to sync to the disk) wakes the poll once, at its time.
TEST(KeyWait, ADueTimeWakesThePollOnce) {
  Pipe input;
  FdKeySource source(input.read_end, true, KeyDecoder(KeyTable::built_in()), -1, nullptr,
                     system_clock());
  attach_key_source(&source, true);
  const auto started = std::chrono::steady_clock::now();
  wake_key_poll_at(started + 40ms);
  EXPECT_EQ(poll(), "");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 40ms);
  std::thread typist = later(input, "k");
  EXPECT_EQ(poll(), "k") << "the due time woke the poll a second time";
  typist.join();
}

// The Esc delay is the terminal's silence, not the program's work: a sequence cut at the end of
// one read is finished from the bytes already waiting, however long the keys before it took.
TEST(KeyWait, ASequenceCutByAReadIsFinishedFromWhatWaitsAfterTheDeadline) {
  Pipe input;
  FakeClock clock;
  FdKeySource source(input.read_end, true, KeyDecoder(KeyTable::built_in(), 10ms), -1, nullptr,
                     clock);
  // One read takes 4096 bytes: the Esc is its last, "[A" waits in the pipe.
  input.write_bytes(std::string(4095, 'x') + "\x1b[A" + "y");
  std::vector<KeyPress> keys;
  KeyPress key;
  while (source.next_key(key, 0ms) == KeyWait::key) {
    keys.push_back(key);
    clock.sleep_for(100ms);  // the program takes longer over each key than the delay
  }
  std::vector<KeyPress> typed(4095, KeyPress::character('x'));
  typed.push_back(KeyPress::extended(kScanUp));
  typed.push_back(KeyPress::character('y'));
  EXPECT_EQ(keys, typed);
}

// While a frame waits for the terminal, the wait reads the keys as they come and takes them again
// at a pending Esc's due time: an Esc whose next byte came later than the delay stays the Esc key,
// while what came within it, or already waits at the due time, still makes one key.
TEST(KeyWait, KeysReadWhileAWriteWaitsKeepTheirTiming) {
  struct Wake {
    std::chrono::milliseconds at;
    std::string_view arrived;  // written just before the wake-up
    bool readable;             // false: the wait woke at the due time
  };
  struct Case {
    const char* what;
    std::vector<Wake> wakes;
    std::vector<KeyPress> keys;
  };
  const KeyPress esc = KeyPress::character(0x1B);
  const std::vector<Case> cases = {
      {"a key 300 ms after a lone Esc",
       {{0ms, "b\x1b", true}, {50ms, "", false}, {300ms, "a", true}},
       {KeyPress::character('b'), esc, KeyPress::character('a')}},
      {"a key within the delay",
       {{0ms, "b\x1b", true}, {20ms, "a", true}},
       {KeyPress::character('b'), KeyPress::extended(kScanAltA)}},
      {"the rest of a sequence waiting at the due time",
       {{0ms, "\x1b", true}, {300ms, "[A", false}},
       {KeyPress::extended(kScanUp)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipe input;
    FakeClock clock;
    FdKeySource source(input.read_end, true, KeyDecoder(KeyTable::built_in(), 50ms), -1, nullptr,
                       clock);
    ASSERT_EQ(source.watched_fd(), input.read_end);
    EXPECT_EQ(source.due_in(), kWaitWithoutLimit) << "nothing pending: no timed wake-up";
    for (const Wake& wake : c.wakes) {
      clock.sleep_for(wake.at - clock.elapsed());
      if (!wake.arrived.empty()) input.write_bytes(wake.arrived);
      source.take(wake.readable);
    }
    std::vector<KeyPress> keys;
    KeyPress key;
    while (source.next_key(key, 0ms) == KeyWait::key) keys.push_back(key);
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(KeyWait, APendingEscMakesTheWaitWakeAtItsDeadline) {
  Pipe input;
  FakeClock clock;
  FdKeySource source(input.read_end, true, KeyDecoder(KeyTable::built_in(), 50ms), -1, nullptr,
                     clock);
  input.write_bytes("\x1b");
  source.take(true);
  clock.sleep_for(20ms);
  EXPECT_EQ(source.due_in(), 30ms);
}

// A redirected input has no timing to keep; a flood typed while a frame waits is read only so far.
TEST(KeyWait, WritesReadNoRedirectedInputAndNoFloodWithoutEnd) {
  Pipe input;
  FdKeySource redirected(input.read_end, false, KeyDecoder(KeyTable::built_in()), -1, nullptr,
                         system_clock());
  EXPECT_EQ(redirected.watched_fd(), -1);
  FdKeySource terminal(input.read_end, true, KeyDecoder(KeyTable::built_in()), -1, nullptr,
                       system_clock());
  input.write_bytes(std::string(8192, 'x'));
  terminal.take(true);
  EXPECT_EQ(terminal.watched_fd(), -1) << "a whole read of keys is ahead of the program";
  EXPECT_EQ(terminal.due_in(), kWaitWithoutLimit);
  KeyPress key;
  ASSERT_EQ(terminal.next_key(key, 0ms), KeyWait::key);
  EXPECT_EQ(terminal.watched_fd(), input.read_end);
}

}  // namespace
}  // namespace duelsort
