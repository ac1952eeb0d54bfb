// The key poll on a terminal sleeps until something happens: no timed wake-ups while a user
// thinks about a pair.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_clock.hpp"
#include "host/clock.hpp"
#include "host/key_input.hpp"
#include "pipe_support.hpp"
#include "services/keyboard.hpp"

namespace duelsort {
namespace {

using namespace std::chrono_literals;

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

// With no wake-up descriptor (none could be made), the signal that interrupts the poll is acted on.
TEST(KeyWait, WithoutAWakeUpDescriptorAnInterruptedPollActsOnTheSignal) {
  struct sigaction quiet {};
  struct sigaction previous {};
  quiet.sa_handler = ignore_signal;
  sigemptyset(&quiet.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &quiet, &previous), 0);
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
  sigaction(SIGUSR2, &previous, nullptr);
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

}  // namespace
}  // namespace duelsort
