#include "host/keys/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "decoded_keys.hpp"
#include "host/keys/pc_keys.hpp"
#include "host/terminal/terminal_session.hpp"

namespace duelsort {
namespace {

using std::chrono::milliseconds;

std::string decode(std::string_view bytes) {
  KeyDecoder decoder(KeyTable::built_in());
  return decode(decoder, bytes);
}

struct Case {
  std::string_view bytes;
  std::string_view keys;
};

TEST(KeyDecoder, SequencesGiveThePcKeys) {
  const Case cases[] = {
      // Character keys and the control bytes of a terminal.
      {"aZ5 ", "c97 c90 c53 c32"},
      {"\r", "c13"},
      {"\n", "c13"},  // LF is Enter: keypad Enter under tmux
      {"\t", "c9"},
      {"\x7f", "c8"},
      {"\x08", "c8"},
      {std::string_view("\0", 1), "x3"},
      {"\x03", "c3"},
      {"\x1a", "c26"},
      // Function keys in SS3, CSI and rxvt forms, with modifiers.
      {"\x1bOP", "x59"},
      {"\x1b[11~", "x59"},
      {"\x1b[15~", "x63"},
      {"\x1b[21~", "x68"},
      {"\x1b[1;2P", "x84"},
      {"\x1b[1;5P", "x94"},
      {"\x1b[1;3P", "x104"},
      {"\x1b[21;2~", "x93"},
      {"\x1b[21;5~", "x103"},
      {"\x1b[21;3~", "x113"},
      {"\x1b[23~ \x1b[24~", "x133 c32 x134"},
      {"\x1b[23;2~ \x1b[24;2~", "x135 c32 x136"},
      {"\x1b[23;5~ \x1b[24;5~", "x137 c32 x138"},
      {"\x1b[23;3~ \x1b[24;3~", "x139 c32 x140"},
      {"\x1b[11^", "x94"},
      {"\x1b[23$", "x135"},
      {"\x1b[1;7P", "x104"},  // Ctrl-Alt: Alt wins
      {"\x1b[1;6P", "x94"},   // Ctrl-Shift: Ctrl wins
      // The cursor block.
      {"\x1b[A\x1bOA\x1b[B\x1b[C\x1b[D", "x72 x72 x80 x77 x75"},
      {"\x1b[H\x1bOH\x1b[1~\x1b[7~", "x71 x71 x71 x71"},
      {"\x1b[F\x1bOF\x1b[4~\x1b[8~", "x79 x79 x79 x79"},
      {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", "x73 x81 x82 x83"},
      {"\x1b[1;2D\x1b[d", "x75 x75"},  // Shift with a grey key is the key itself
      {"\x1b[1;5D\x1bOd\x1b[1;5C\x1bOc", "x115 x115 x116 x116"},
      {"\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~", "x117 x118 x119 x132"},
      {"\x1b[8^\x1b[6^\x1b[7^\x1b[5^", "x117 x118 x119 x132"},
      {"\x1b[Z", "x15"},
      {"\x1b[57361;5u", "x114"},  // Ctrl-PrtSc
      // Extended keys without a key text.
      {"\x1b[E", "other"},     // keypad 5
      {"\x1b[G", "other"},     // keypad 5 on the Linux console
      {"\x1b[1;5A", "other"},  // Ctrl-Up
      {"\x1b\r", "other"},     // Alt-Enter
      {"\x1b\x7f", "other"},   // Alt-Backspace
      {"\x1b[1;3D", "other"},  // Alt-Left
      // Alt with letters and digits; rxvt's ESC prefix on a sequence.
      {"\x1b"
       "a\x1bq\x1bm\x1bZ",
       "x30 x16 x50 x44"},
      {"\x1b"
       "1\x1b"
       "9\x1b"
       "0\x1b-\x1b=",
       "x120 x128 x129 x130 x131"},
      {"\x1b\x1b[11~", "x104"},
      {"\x1b\x1b", "other"},
      // Ctrl-Backspace and other keys that xterm and kitty report apart.
      {"\x1b[27;5;127~", "c127"},
      {"\x1b[127;5u", "c127"},
      {"\x1b[127u", "c8"},
      {"\x1b[97;5u", "c1"},
      {"\x1b[50;5u", "x3"},
      {"\x1b[97;3u", "x30"},
      {"\x1b[9;2u", "x15"},
      // The grey keypad in application mode.
      {"\x1bOM\x1bOo\x1bOp\x1bOy", "c13 c47 c48 c57"},
      // Pause is Ctrl-Break.
      {"\x1b[57362u", "break"},
      // UTF-8 to code page 437; no byte, no key.
      {"\xc3\xa9", "c130"},
      {"\xe2\x98\xba", ""},  // the glyph of a control code
      {"\xe2\x95\x94", "c201"},
      {"\xe2\x82\xac", ""},
      {"\xc3\xa9\xe2\x82\xac\xc3\xbc", "c130 c129"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, BadInputIsDroppedWhole) {
  const Case cases[] = {
      {"\x1b[99~a", "c97"},  // unknown CSI
      {"\x1b[?1;2c"
       "b",
       "c98"},  // a terminal's report
      {"\x1b[1;2;3;4;5X"
       "c",
       "c99"},  // too many parameters
      {"\x1bOz"
       "d",
       "c100"},                  // unknown SS3
      {"\x1b[1;\r", "c13"},      // cut short by a control byte
      {"\x1b[15\x1b[A", "x72"},  // cut short by the next sequence
      {"\x1b[1234567890123456789012345678901234567890~e", "c101"},  // overlong
      {"\x80\xbf"
       "f",
       "c102"},  // stray continuation bytes
      {"\xc0\xaf\xc1\xbf"
       "g",
       "c103"},  // overlong UTF-8
      {"\xed\xa0\x80"
       "h",
       "c104"},  // a surrogate
      {"\xf4\x90\x80\x80"
       "i",
       "c105"},  // past U+10FFFF
      {"\xe2\x98"
       "j",
       "c106"},  // cut short
      {"\xff\xfe"
       "k",
       "c107"},
      {"\x1b[27;5;9999~l", "c108"},  // no such character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, LoneEscWaitsForItsTimeout) {
  KeyDecoder decoder(KeyTable::built_in());
  EXPECT_EQ(decoder.feed(0x1b), DecodeResult::partial);
  EXPECT_EQ(decoder.tick(milliseconds(49)), DecodeResult::partial);
  EXPECT_TRUE(decoder.take_keys().empty());
  EXPECT_EQ(decoder.tick(milliseconds(50)), DecodeResult::complete);
  const auto keys = decoder.take_keys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], KeyPress::character(27));
  EXPECT_FALSE(decoder.waiting());
}

TEST(KeyDecoder, EscThenCharacterIsAltOnlyWithinTheTimeout) {
  struct Timing {
    int quiet_ms;
    std::string_view keys;
  };
  for (const Timing t : {Timing{0, "x30"}, Timing{49, "x30"}, Timing{50, "c27 c97"}}) {
    KeyDecoder decoder(KeyTable::built_in());
    decoder.feed(0x1b);
    decoder.tick(milliseconds(t.quiet_ms));
    EXPECT_EQ(decode(decoder, "a"), t.keys) << t.quiet_ms;
  }
  // ESC [ and ESC O alone are Alt with those keys once the input is quiet.
  EXPECT_EQ(decode("\x1b["), "other");
  EXPECT_EQ(decode("\x1bO"), "x24");
}

TEST(KeyDecoder, TimeoutFollowsEscdelay) {
  struct Setting {
    const char* value;
    int ms;
  };
  for (const Setting s : {Setting{"200", 200}, Setting{"0", 0}, Setting{"", 50},
                          Setting{"fast", 50}, Setting{"-5", 50}}) {
    setenv("ESCDELAY", s.value, 1);
    EXPECT_EQ(TerminalEnvironment::read().esc_timeout, milliseconds(s.ms)) << s.value;
  }
  unsetenv("ESCDELAY");
  EXPECT_EQ(TerminalEnvironment::read().esc_timeout, kEscTimeout);

  KeyDecoder slow(KeyTable::built_in(), milliseconds(200));
  slow.feed(0x1b);
  EXPECT_EQ(slow.tick(milliseconds(150)), DecodeResult::partial);
  EXPECT_EQ(slow.feed('a'), DecodeResult::complete);
  EXPECT_EQ(slow.take_keys().at(0), KeyPress::extended(30));
}

TEST(KeyDecoder, FeedReportsPartialAndComplete) {
  KeyDecoder decoder(KeyTable::built_in());
  EXPECT_EQ(decoder.feed(0x1b), DecodeResult::partial);
  EXPECT_EQ(decoder.feed('['), DecodeResult::partial);
  EXPECT_EQ(decoder.feed('1'), DecodeResult::partial);
  EXPECT_EQ(decoder.feed('5'), DecodeResult::partial);
  EXPECT_EQ(decoder.feed('~'), DecodeResult::complete);
  EXPECT_EQ(decoder.take_keys().at(0), KeyPress::extended(63));
  for (char c : std::string_view("\x1b[99")) decoder.feed(static_cast<std::uint8_t>(c));
  EXPECT_EQ(decoder.feed('~'), DecodeResult::no_match);
  EXPECT_TRUE(decoder.take_keys().empty());
}

// While the terminal's default foreground is awaited, its exact answer is taken and is no key; an
// OSC 10 string that is no colour is dropped whole, and whatever else follows ESC ] is keys as
// ever. Once the terminal has answered, nothing more is awaited.
TEST(KeyDecoder, TheAwaitedColourAnswerIsNoKey) {
  struct AnswerCase {
    std::string_view bytes;
    std::string_view keys;
    std::string_view colour;  // "" when no colour was taken
    bool still_awaited;
  };
  const AnswerCase cases[] = {
      {"\x1b]10;rgb:0000/0000/0000\x1b\\a", "c97", "rgb:0000/0000/0000", false},
      {"b\x1b]10;rgb:ffff/FfFf/0\a", "c98", "rgb:ffff/FfFf/0", false},  // BEL ends it too
      {"\x1b]10;rgb:00000/0/0\a", "", "", false},                       // no colour: dropped whole
      {"\x1b]10;rgb:0/0/0;\x1b\\", "", "", false},
      {"\x1b]10;rgb:00/00/00\x1b[A", "x72", "", false},  // cut short by a key's sequence
      {"\x1b]10;rgb:1/2/3\r", "c13", "", false},         // or by a control byte
      {"\x1b]10;rgb:1/2", "", "", false},                // quiet in the middle: dropped
      // An Esc typed just before the answer came is the Esc key, whole answer or not.
      {"\x1b\x1b]10;rgb:1/2/3\a", "c27", "rgb:1/2/3", false},
      {"\x1b\x1b]10;rgb:1/2", "c27", "", false},
      {"\x1b\x1b]1a", "other c49 c97", "", true},  // Alt+] as without an answer awaited
      {"\x1b]1a", "other c49 c97", "", true},      // Alt+] and keys
      {"\x1b]10", "other c49 c48", "", true},      // the same, at the timeout
      {"\x1b]", "other", "", true},
  };
  for (const AnswerCase& c : cases) {
    const std::string shown = testing::PrintToString(std::string(c.bytes));
    KeyDecoder decoder(KeyTable::built_in());
    decoder.await_colour_reply();
    EXPECT_EQ(decode(decoder, c.bytes), c.keys) << shown;
    EXPECT_EQ(decoder.take_colour_reply().value_or(""), c.colour) << shown;
    EXPECT_EQ(decoder.awaiting_colour_reply(), c.still_awaited) << shown;
  }
  // Not awaited, or once answered, the same bytes are keys.
  KeyDecoder decoder(KeyTable::built_in());
  EXPECT_EQ(decode(decoder, "\x1b]10;"), "other c49 c48 c59");
  decoder.await_colour_reply();
  EXPECT_EQ(decode(decoder, "\x1b]10;rgb:1/2/3\a\x1b]10;"), "other c49 c48 c59");
  EXPECT_EQ(decoder.take_colour_reply(), "rgb:1/2/3");
  EXPECT_FALSE(decoder.take_colour_reply());
}

// Every built-in sequence is one whole key: none is swallowed by a shorter one or leaks bytes.
TEST(KeyDecoder, EveryBuiltInSequenceDecodesToItsKey) {
  const KeyTable table = KeyTable::built_in();
  KeyDecoder decoder{KeyTable(table)};
  for (const auto& [sequence, input] : table.sequences()) {
    for (char c : sequence) decoder.feed(static_cast<std::uint8_t>(c));
    const auto keys = decoder.take_keys();
    ASSERT_EQ(keys.size(), 1u) << testing::PrintToString(sequence);
    EXPECT_EQ(keys[0], pc_key(input)) << testing::PrintToString(sequence);
    EXPECT_FALSE(decoder.waiting());
  }
}

}  // namespace
}  // namespace duelsort

// term.h names capabilities with macros, so it comes after everything that could clash.
#include <term.h>

namespace duelsort {
namespace {

// What each key capability must give, by the PC key table.
std::map<std::string, std::string> expected_capabilities() {
  std::map<std::string, std::string> out;
  const int plain[12] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};
  const int shift[12] = {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136};
  const int ctrl[12] = {94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 137, 138};
  const int alt[12] = {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140};
  const int* groups[6] = {plain, shift, ctrl, ctrl, alt, alt};  // Ctrl and Alt win over Shift
  for (int n = 1; n <= 63; ++n) {
    out["kf" + std::to_string(n)] = "x" + std::to_string(groups[(n - 1) / 12][(n - 1) % 12]);
  }
  const std::map<std::string, std::string> named = {
      {"khome", "x71"},  {"kend", "x79"},   {"kich1", "x82"},  {"kdch1", "x83"},
      {"kpp", "x73"},    {"knp", "x81"},    {"kcuu1", "x72"},  {"kcud1", "x80"},
      {"kcub1", "x75"},  {"kcuf1", "x77"},  {"kcbt", "x15"},   {"kb2", "other"},
      {"kent", "c13"},   {"kLFT", "x75"},   {"kRIT", "x77"},   {"kHOM", "x71"},
      {"kEND", "x79"},   {"kDC", "x83"},    {"kIC", "x82"},    {"kNXT", "x81"},
      {"kPRV", "x73"},   {"kri", "x72"},    {"kind", "x80"},   {"kLFT5", "x115"},
      {"kRIT5", "x116"}, {"kEND5", "x117"}, {"kNXT5", "x118"}, {"kHOM5", "x119"},
      {"kPRV5", "x132"}, {"kUP5", "other"}, {"kDN5", "other"}, {"kLFT3", "other"},
      {"kUP2", "x72"},
  };
  out.insert(named.begin(), named.end());
  return out;
}

std::map<std::string, std::string> capabilities_of(const char* term) {
  std::map<std::string, std::string> out;
  TERMINAL* const previous = cur_term;
  int status = 0;
  if (setupterm(const_cast<char*>(term), -1, &status) != 0) return out;
  for (const auto& [name, text] : expected_capabilities()) {
    const char* value = tigetstr(name.c_str());
    if (value != nullptr && value != reinterpret_cast<char*>(-1) && value[0] == '\x1b') {
      out[name] = value;
    }
  }
  del_curterm(set_curterm(previous));
  return out;
}

TEST(KeyDecoder, TerminfoEntriesGiveTheirKeys) {
  const auto expected = expected_capabilities();
  for (const char* term :
       {"xterm-256color", "xterm", "linux", "rxvt-unicode", "screen", "tmux-256color", "vt220"}) {
    const auto caps = capabilities_of(term);
    ASSERT_GE(caps.size(), 10u) << term << ": entry missing (install ncurses-term)";
    // A sequence an entry gives two capabilities may stand for either key.
    std::map<std::string, std::set<std::string>> allowed;
    for (const auto& [name, sequence] : caps) allowed[sequence].insert(expected.at(name));
    KeyDecoder decoder(KeyTable::for_terminal(TerminfoEntry::load(term)));
    for (const auto& [name, sequence] : caps) {
      const std::string got = decode(decoder, sequence);
      EXPECT_TRUE(allowed[sequence].count(got)) << term << " " << name << " gave " << got;
    }
  }
}

}  // namespace
}  // namespace duelsort
