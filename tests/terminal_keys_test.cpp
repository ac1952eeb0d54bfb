// The keys of particular terminals: what one terminal's bytes mean may be another key on the next.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "decoded_keys.hpp"
#include "host/keys/key_decoder.hpp"

namespace duelsort {
namespace {

std::string decode(const char* term, std::string_view bytes) {
  KeyDecoder decoder(KeyTable::for_terminal(TerminfoEntry::load(term)));
  return decode(decoder, bytes);
}

struct Case {
  const char* term;
  std::string_view bytes;
  std::string_view keys;
};

void expect_all(const Case* first, const Case* last) {
  for (const Case* c = first; c != last; ++c) {
    EXPECT_EQ(decode(c->term, c->bytes), c->keys)
        << c->term << " " << testing::PrintToString(std::string(c->bytes));
  }
}

// The glyphs that stand for control codes on the screen, typed or pasted, are no keys: a pasted
// "abc←x" must not erase the line, "ok♪" must not end it, "my♥" must not break the program.
TEST(TerminalKeys, GlyphsOfControlCodesGiveNoKey) {
  const Case cases[] = {
      {"xterm-256color", "abc\xe2\x86\x90x", "c97 c98 c99 c120"},      // ← stands for ESC
      {"xterm-256color", "ok\xe2\x99\xaa", "c111 c107"},               // ♪ stands for CR
      {"xterm-256color", "my\xe2\x99\xa5", "c109 c121"},               // ♥ stands for Ctrl-C
      {"xterm-256color", "\xe2\x98\xba\xe2\x97\x98\xe2\x96\xbc", ""},  // ☺ ◘ ▼: 1, 8, 31
      {"xterm-256color", "\xe2\x8c\x82", ""},                          // ⌂ stands for 127
      {"xterm-256color", "\x1b\xe2\x86\x90", ""},                      // nor with Alt
      {"xterm-256color", "\xc3\xa9\xe2\x95\x94 ", "c130 c201 c32"},    // é ╔ still type
  };
  expect_all(std::begin(cases), std::end(cases));
}

// ESC [ P is the Linux console's Pause and st's Delete; ESC [ [ A is F1 only on the console.
TEST(TerminalKeys, TheLinuxConsolesOwnFormsHoldOnlyThere) {
  const Case cases[] = {
      {"linux", "\x1b[P", "break"},
      {"linux", "\x1b[[A\x1b[[E", "x59 x63"},
      {"xterm-256color", "\x1b[P", "x83"},
      {"st-256color", "\x1b[P", "x83"},
      {"vt220", "\x1b[P", "x83"},
      {"xterm-256color", "\x1b[57362u", "break"},  // kitty's Pause is Pause everywhere
  };
  expect_all(std::begin(cases), std::end(cases));
}

// st without the keypad's application mode: ESC [ 4 h is Insert, ESC [ P Delete.
TEST(TerminalKeys, StsNumericKeypadFormsAreInsertAndDelete) {
  const Case cases[] = {
      {"st-256color", "\x1b[4h", "x82"},
      {"xterm-256color", "\x1b[4h", "x82"},
      {"st-256color", "\x1b[2~\x1b[3~", "x82 x83"},  // with it
  };
  expect_all(std::begin(cases), std::end(cases));
}

// In the keypad's application mode: Enter, the digits and the operators are what they are.
TEST(TerminalKeys, TheApplicationKeypadGivesItsCharacters) {
  const Case cases[] = {
      {"xterm-256color", "\x1bOM", "c13"},
      {"tmux-256color", "\x1bOM", "c13"},
      {"screen", "\x1bOM", "c13"},
      {"xterm-256color", "\x1bOp\x1bOq\x1bOu\x1bOy", "c48 c49 other c57"},
      {"xterm-256color", "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn", "c43 c45 c42 c47 c46"},
  };
  expect_all(std::begin(cases), std::end(cases));
}

// The keypad with NumLock off in that mode: st sends its arrows as SS3 x, r, t and v (its digits
// come as digits with NumLock on), rxvt and mlterm all their keys as SS3 p to y (NumLock on turns
// the mode off in rxvt; mlterm's digits come as digits). Elsewhere those are the keypad's digits.
TEST(TerminalKeys, TheKeypadsNavigationKeysInTheApplicationModeMove) {
  const Case cases[] = {
      {"st-256color", "\x1bOx\x1bOr\x1bOt\x1bOv", "x72 x80 x75 x77"},
      {"st", "\x1bOt", "x75"},
      {"stterm-256color", "\x1bOt", "x75"},  // Debian's name for it
      {"st-256color", "\x1bOq\x1bOu\x1bOy", "c49 other c57"},
      {"rxvt-unicode", "\x1bOx\x1bOr\x1bOt\x1bOv", "x72 x80 x75 x77"},
      {"rxvt-unicode-256color", "\x1bOw\x1bOq\x1bOy\x1bOs", "x71 x79 x73 x81"},
      {"rxvt-unicode", "\x1bOp\x1bOn\x1bOu", "x82 x83 other"},
      {"rxvt-unicode", "\x1bOk\x1bOm\x1bOM", "c43 c45 c13"},  // operators and Enter stay
      // mlterm's entry has kb2 as ESC O r, which mlterm sends for the keypad's Down.
      {"mlterm", "\x1bOx\x1bOr\x1bOt\x1bOv\x1bOu", "x72 x80 x75 x77 other"},
      {"mlterm-256color", "\x1bOw\x1bOq\x1bOp\x1bOn", "x71 x79 x82 x83"},
      {"xterm-256color", "\x1bOx\x1bOr\x1bOt\x1bOv", "c56 c50 c52 c54"},
      {"st52", "\x1bOt", "c52"},  // not st
  };
  expect_all(std::begin(cases), std::end(cases));
}

// LF is keypad Enter under tmux and in alacritty; Ctrl-J is 10 only when reported apart.
TEST(TerminalKeys, LineFeedIsEnterAndCtrlJOnlyWhenReportedApart) {
  const Case cases[] = {
      {"xterm-256color", "\n", "c13"},
      {"tmux-256color", "ab\ncd\r", "c97 c98 c13 c99 c100 c13"},
      {"xterm-256color", "\x1b[27;5;106~", "c10"},  // xterm's modifyOtherKeys
      {"xterm-256color", "\x1b[106;5u", "c10"},     // kitty
      {"xterm-256color", "\x1b[13;5u", "c10"},      // Ctrl-Enter
  };
  expect_all(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace duelsort
