#include "services/keyboard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fake_clock.hpp"
#include "host/keys/key_input.hpp"
#include "host/process/clock.hpp"
#include "pipe_support.hpp"
#include "scripted_keys.hpp"
#include "services/pc_clock.hpp"
#include "services/program_lifetime.hpp"

namespace duelsort {
namespace {

using std::chrono::milliseconds;

std::string poll() {
  return std::string(poll_key().bytes());
}

// The `true` attaches the scripted keys as a terminal, where an empty queue makes the poll return
// an empty string. The redirected test below attaches its own source with `false` instead.
class KeyPoll : public testing::Test {
 protected:
  void SetUp() override { attach_key_source(&keys, true); }
  ScriptedKeys keys;
};

TEST_F(KeyPoll, TakesTypedKeysInOrderThenNothing) {
  EXPECT_EQ(poll(), "");
  keys.type("ab");
  EXPECT_EQ(poll(), "a");
  EXPECT_EQ(poll(), "b");
  EXPECT_EQ(poll(), "");
}

TEST_F(KeyPoll, ExtendedKeysGiveZeroAndTheScanCode) {
  struct Row {
    std::string_view bytes;
    std::string text;
  };
  // Extended keys give a NUL and then the scan code, so the expected strings carry an explicit
  // length; a plain literal would end at the NUL and compare as empty.
  const Row rows[] = {
      {"\x1bOP", std::string("\0;", 2)},  // F1
      {"\x1b[A", std::string("\0H", 2)},  // Up
      {"\x1b"
       "a",
       std::string("\0\x1e", 2)},                             // Alt-A
      {"\x1b[Z", std::string("\0\x0f", 2)},                   // Shift-Tab
      {std::string_view("\0", 1), std::string("\0\x03", 2)},  // Ctrl-2
      {"\x03", "\x03"},                                       // Ctrl-C is a key here, not a break
      {"\x7f", "\x08"},                                       // Backspace
      {"\x1b", "\x1b"},                                       // Esc, once the input is quiet
  };
  for (const Row& row : rows) {
    keys.feed_bytes(row.bytes);
    EXPECT_EQ(poll(), row.text) << testing::PrintToString(std::string(row.bytes));
  }
}

// A break must not use up the poll: with x behind it the same call returns x, and with nothing
// behind it the call returns empty.
TEST_F(KeyPoll, CtrlBreakIsDroppedAndTheNextWaitingKeyTaken) {
  keys.press(KeyPress::ctrl_break());
  keys.type("x");
  EXPECT_EQ(poll(), "x");
  keys.press(KeyPress::ctrl_break());
  EXPECT_EQ(poll(), "");
}

// Unlike a break, this key uses up one poll. The first call returns empty although y is waiting,
// and the second returns y.
TEST_F(KeyPoll, OtherExtendedKeyGivesNothingAndIsGone) {
  keys.feed_bytes("\x1b[E");  // keypad 5
  keys.type("y");
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(poll(), "y");
}

// Work registered as due (the journal's sync) is the keyboard's own: a poll that finds no key
// does it once its time has come, and so does the pause's wait, with no call from the loop.
TEST_F(KeyPoll, DueWorkRunsOnceAtItsTimeInThePollAndInThePause) {
  FakeClock fake;
  set_clock(&fake);
  int done = 0;
  register_due_work([&done] { ++done; });
  const auto start = fake.monotonic();
  wake_key_poll_at(start + milliseconds(30));
  wake_key_poll_at(start + milliseconds(50));  // a later time does not put it off
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(done, 0) << "not due yet";
  fake.sleep_for(milliseconds(30));
  keys.type("k");
  EXPECT_EQ(poll(), "k");
  EXPECT_EQ(done, 0) << "a key was taken: the poll returns it without the work";
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(done, 1);
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(done, 1) << "once for one due time";
  // The work sets its next time, as a sync that was not due yet does; the pause does it then.
  register_due_work([&done, &fake] {
    if (++done == 2) wake_key_poll_at(fake.monotonic() + milliseconds(20));
  });
  wake_key_poll_at(fake.monotonic());
  idle_for(milliseconds(10));
  EXPECT_EQ(done, 2);
  idle_for(milliseconds(10));
  EXPECT_EQ(done, 2);
  idle_for(milliseconds(10));
  EXPECT_EQ(done, 3);
  attach_key_source(&keys, true);  // a new keyboard forgets the work
  wake_key_poll_at(fake.monotonic());
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(done, 3);
  set_clock(nullptr);
}

// On redirected input ESC, backspace, NUL and DEL come through as single bytes, where the terminal
// rows above turn NUL into two bytes and DEL into backspace.
TEST(KeyPollRedirected, WaitsForBytesAndEndsTheProgramAtTheEnd) {
  ScriptedKeys keys;
  attach_key_source(&keys, false);
  keys.type(std::string_view("a\x1b\x08\0", 4));
  keys.press(KeyPress::ctrl_break());
  keys.type("\x7f");
  keys.end_input();
  EXPECT_EQ(poll(), "a");
  EXPECT_EQ(poll(), "\x1b");
  EXPECT_EQ(poll(), "\x08");
  EXPECT_EQ(poll(), std::string("\0", 1));
  EXPECT_EQ(poll(), "\x7f");  // the break was dropped; the poll waited for the next byte
  EXPECT_THROW(poll(), ProgramExit);
}

TEST(KeyboardEnd, WaitForKeyPressTakesOneKeyAfterTheDiscard) {
  Pipe input;
  FdKeySource source(input.read_end, true, KeyDecoder(KeyTable::built_in()), -1, nullptr,
                     system_clock());
  attach_key_source(&source, true);
  input.write_bytes("typed before");
  discard_typed_keys();
  input.write_bytes("qr");
  wait_for_key_press();
  EXPECT_EQ(poll(), "r");
  input.close_write();
  wait_for_key_press();  // at the end of the input it returns rather than waiting for ever
}

}  // namespace
}  // namespace duelsort
