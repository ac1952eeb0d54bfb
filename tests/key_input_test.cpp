// Key presses from an input descriptor: a terminal's bytes through the decoder, a redirected
// input's bytes as they are, the signal wake-up and the discard.
#include "host/key_input.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "host/clock.hpp"
#include "host/signals.hpp"
#include "pipe_support.hpp"
#include "services/keyboard.hpp"  // key_text

namespace duelsort {
namespace {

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

}  // namespace
}  // namespace duelsort
