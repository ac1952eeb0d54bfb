/*
 * Drives read_console_line with scripted keys and checks the returned text, the screen cells, the
 * cursor and the bells. Keys are queued before the call, so typing takes no real time; a gap in
 * the queue is what makes the editor wait and present a frame. The fixture attaches a recording
 * display, a recording host and the key queue to the program's shared console. That console and
 * the bell count carry over from one read to the next within a test, so tests that read several
 * times reset them or choose another row.
 */
#include "services/line_editor.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_hosts.hpp"
#include "scripted_keys.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

// Keys written as characters and {Name} for the others; {-} is a pause in the typing.
void script(ScriptedKeys& keys, std::string_view text) {
  // Code 127 and the Backspace key's code 8 are separate entries because the editor treats them
  // differently: 127 is typed into the line, 8 erases.
  static const std::map<std::string, KeyPress> names = {
      {"Enter", KeyPress::character(13)},  {"BS", KeyPress::character(8)},
      {"Del", KeyPress::extended(83)},     {"Left", KeyPress::extended(75)},
      {"Right", KeyPress::extended(77)},   {"Home", KeyPress::extended(71)},
      {"End", KeyPress::extended(79)},     {"Ins", KeyPress::extended(82)},
      {"Up", KeyPress::extended(72)},      {"F1", KeyPress::extended(59)},
      {"C-Left", KeyPress::extended(115)}, {"C-Right", KeyPress::extended(116)},
      {"C-End", KeyPress::extended(117)},  {"Esc", KeyPress::character(27)},
      {"Tab", KeyPress::character(9)},     {"C-BS", KeyPress::character(127)},
      {"C-J", KeyPress::character(10)},    {"C-R", KeyPress::character(18)},
      {"C-U", KeyPress::character(21)},    {"C-B", KeyPress::character(2)},
      {"C-F", KeyPress::character(6)},     {"C-K", KeyPress::character(11)},
      {"C-N", KeyPress::character(14)},    {"C-E", KeyPress::character(5)},
      {"C-]", KeyPress::character(29)},    {"C-\\", KeyPress::character(28)},
      {"C-G", KeyPress::character(7)},     {"C-C", KeyPress::character(3)},
      {"C-T", KeyPress::character(20)},    {"Alt-A", KeyPress::extended(30)},
      {"C-2", KeyPress::extended(3)},      {"Keypad5", KeyPress::other()},
      {"Break", KeyPress::ctrl_break()},   {"S-F1", KeyPress::extended(84)},
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      keys.press(KeyPress::character(static_cast<std::uint8_t>(text[i])));
      continue;
    }
    // The name runs to the first '}' after the brace, so each '{' in a script needs its '}' and a
    // literal '{' cannot be typed this way.
    const size_t close = text.find('}', i);
    const std::string name(text.substr(i + 1, close - i - 1));
    if (name == "-") {
      keys.gap();
    } else {
      // at() throws for a name that is not in the table, so a misspelled key fails the test
      // instead of silently going missing.
      keys.press(names.at(name));
    }
    // Leaves i on the closing brace; the loop's increment then steps past it.
    i = close;
  }
}

// Screen columns count from 1 and the string from 0, so the cell at column 75 is at index 74 of
// the result.
std::string row_text(int row) {
  std::string out;
  for (int c = 1; c <= kScreenColumns; ++c) out += static_cast<char>(console().cell(row, c).code);
  return out;
}

class LineEditor : public testing::Test {
 protected:
  void SetUp() override {
    attach_display(&display);
    host.messages_on_console = true;
    start_program(host);
    arm_error_trap([] {});
    attach_key_source(&keys, true);
  }
  // The prompt at row 10, then the line read from `typed`.
  std::string read(std::string_view typed, int row = 10, int column = 1,
                   std::string_view prompt = "Name: ") {
    // With the defaults the six-character prompt fills columns 1 to 6 and the line starts at
    // column 7.
    set_cursor(row, column);
    for (char c : prompt) console_put_char(static_cast<std::uint8_t>(c));
    script(keys, typed);
    return std::string(read_console_line().bytes());
  }
  RecordingDisplay display;
  RecordingHost host;
  ScriptedKeys keys;
};

TEST_F(LineEditor, KeysGiveTheLine) {
  struct Case {
    std::string_view keys;
    std::string text;
    int bells;
  };
  // Typing overwrites unless insert mode is on. Tab stops count from the start of the line, not of
  // the screen row: after "abc" a Tab adds five blanks to reach offset 8, although the prompt has
  // shifted the text by six columns. Right at the end of the line adds a blank. A word move passes
  // over punctuation, so two steps back from the end of "one, two" land on the 'o' of "one".
  const Case cases[] = {
      {"{Enter}", "", 0},
      {"abc{Left}{Left}X{Enter}", "aXc", 0},
      {"abc{Left}{Left}{Ins}X{Enter}", "aXbc", 0},
      {"ab{Right}{Right}c{Enter}", "ab  c", 0},
      {"{Tab}{Enter}", "        ", 0},
      {"abc{Tab}|{Enter}", "abc     |", 0},
      {"abcdefghij{Home}{Ins}{Tab}{Enter}", "        abcdefghij", 0},
      {"abc{Home}{Enter}", "abc", 0},
      {"  end {Enter}", "  end ", 0},
      {"ab{C-BS}{Enter}", "ab\x7f", 0},
      {"abc{Left}{Del}{Enter}", "ab", 0},
      {"abc{Del}{Enter}", "abc", 0},
      {"abc{BS}{Enter}", "ab", 0},
      {"abc{Home}{BS}{Enter}", "bc", 0},
      {"{BS}{Enter}", "", 0},
      {"abc{Esc}xy{Enter}", "xy", 0},
      {"abc{C-U}{Enter}", "", 0},
      {"one two{C-Left}X{Enter}", "one Xwo", 0},
      {"one, two{C-B}{C-B}X{Enter}", "Xne, two", 0},
      {"one, two{Home}{C-Right}X{Enter}", "one, Xwo", 0},
      {"one{Home}{C-F}X{Enter}", "oneX", 0},
      {"abcdef{Left}{Left}{Left}{C-End}{Enter}", "abc", 0},
      {"abcdef{C-K}{C-\\}{C-E}{Enter}", "a", 0},
      {"abc{C-K}X{C-N}Y{Enter}", "XbcY", 0},
      {"abc{C-]}{C-]}X{Enter}", "aXc", 0},
      // Keys that end insert mode, and those that do not.
      {"abc{Home}{Ins}XY{Left}Z{Enter}", "XZabc", 0},
      {"abc{Home}{Ins}{Right}X{Enter}", "aXc", 0},
      {"abc{Home}{Ins}{C-J}X{Enter}", "Xbc", 0},
      {"abc{Home}{C-R}X{C-R}Y{Enter}", "XYbc", 0},
      {"abc{Home}{Ins}{Del}X{Enter}", "Xbc", 0},
      // Bells, and keys that do nothing.
      {"ab{Up}c{C-G}{Alt-A}{C-2}{S-F1}{Enter}", "abc", 5},
      {"a{F1}{Keypad5}b{Enter}", "ab", 0},
      // Control characters that are typed stay in the line.
      {"\x01\x1a{Enter}", "\x01\x1a", 0},
  };
  for (const Case& c : cases) {
    // One display counts for the whole test, so the count starts again for each case.
    display.bells = 0;
    EXPECT_EQ(read(c.keys), c.text) << c.keys;
    EXPECT_EQ(display.bells, c.bells) << c.keys;
  }
}

TEST_F(LineEditor, TheLimitIs255OnEachGroup) {
  // Typed slowly, each key is a group of its own: only the 256th is refused.
  std::string slow;
  for (int i = 0; i < 256; ++i) slow += "x{-}";
  EXPECT_EQ(read(slow + "{Enter}"), std::string(255, 'x'));
  EXPECT_EQ(display.bells, 1);
  // A burst of ten that would pass the limit is refused whole, with one bell.
  display.bells = 0;
  // 250 characters leave room for five more, yet none of the ten is taken: 250 + 10 passes 255,
  // and the group is accepted or refused as a unit.
  std::string burst;
  for (int i = 0; i < 250; ++i) burst += "y{-}";
  EXPECT_EQ(read(burst + "0123456789{Enter}", 1), std::string(250, 'y'));
  EXPECT_EQ(display.bells, 1);
  // Right at the end types a blank, under the same limit.
  display.bells = 0;
  // Two bells: one for the 256th x, one for the blank that Right would have added.
  EXPECT_EQ(read(slow + "{Right}{Enter}", 1), std::string(255, 'x'));
  EXPECT_EQ(display.bells, 2);
}

TEST_F(LineEditor, EchoesWhereThePromptEnds) {
  // These keys are queued before the prompt is printed. Their echo must still follow the prompt,
  // which shows that echoing happens when the editor reads a key, not when it arrives.
  script(keys, "abc{-}");
  set_cursor(10, 1);
  for (char c : std::string_view("Name: ")) console_put_char(static_cast<std::uint8_t>(c));
  script(keys, "{BS}{Left}{Enter}");
  EXPECT_EQ(std::string(read_console_line().bytes()), "ab");
  EXPECT_EQ(row_text(10).substr(0, 10), "Name: ab  ");
  // Left had put the cursor back on the 'b'; Enter still goes to the start of the next row and
  // does not cut the line there.
  EXPECT_EQ(console().row, 11);
  EXPECT_EQ(console().column, 1);
  EXPECT_EQ(console().cursor, CursorShape::hidden);
}

TEST_F(LineEditor, ShowsControlCharactersAsPictures) {
  read("\x01\x04\x1a\x7f{Enter}", 10, 1, "");
  // Each code takes one cell that holds the code itself; none of them moves the cursor or rings.
  EXPECT_EQ(row_text(10).substr(0, 5), "\x01\x04\x1a\x7f ");
  EXPECT_EQ(display.bells, 0);
}

TEST_F(LineEditor, WrapsAndBlanksAcrossRows) {
  // Columns 75 to 80 take "012345" and row 11 takes "6789"; the three Backspaces must then blank
  // 7, 8 and 9 on the second row.
  EXPECT_EQ(read("0123456789{BS}{BS}{BS}{Enter}", 10, 75, ""), "0123456");
  EXPECT_EQ(row_text(10).substr(74), "012345");
  EXPECT_EQ(row_text(11).substr(0, 4), "6   ");
  EXPECT_EQ(console().row, 12);
}

TEST_F(LineEditor, ScrollsWhenTheLinePassesTheWindowBottom) {
  // The 'T' marks row 23. Ten characters from column 75 of row 24 need a second row, so the window
  // scrolls and the mark must turn up on row 22.
  set_cursor(23, 1);
  console_put_char('T');
  EXPECT_EQ(read("0123456789{Home}{Del}{Enter}", 24, 75, ""), "123456789");
  // The window scrolled once for the wrap; Enter on the first row of the text goes to the next.
  EXPECT_EQ(row_text(22)[0], 'T');
  EXPECT_EQ(row_text(23).substr(74), "123456");
  EXPECT_EQ(row_text(24).substr(0, 4), "789 ");
  EXPECT_EQ(console().row, 24);
  EXPECT_EQ(console().column, 1);
}

TEST_F(LineEditor, StartsOnTheNextRowAfterAFullRow) {
  set_cursor(5, 1);
  // Eighty characters fill the row exactly, so the line has to begin on row 6 without touching the
  // dashes.
  for (int i = 0; i < 80; ++i) console_put_char('-');
  script(keys, "ok{Enter}");
  EXPECT_EQ(std::string(read_console_line().bytes()), "ok");
  EXPECT_EQ(row_text(6).substr(0, 3), "ok ");
  EXPECT_EQ(row_text(5), std::string(80, '-'));
  EXPECT_EQ(console().row, 7);
}

TEST_F(LineEditor, ShowsTheCursorShapeOnlyWhileWaiting) {
  // Three gaps give three waits: underline while overwriting, then block twice, since typing 'b'
  // leaves insert mode on.
  read("a{-}{Ins}{-}b{-}{Enter}");
  // The first key was already waiting: no wait, no cursor.
  const std::vector<CursorShape> want = {CursorShape::underline, CursorShape::block,
                                         CursorShape::block};
  EXPECT_EQ(display.shapes(), want);
  EXPECT_EQ(console().cursor, CursorShape::hidden);
}

// A display sends nothing for a screen of the generation it last showed, so each echo and each
// cursor move of the editor must come with a new one.
TEST_F(LineEditor, EveryEchoAndCursorMoveIsANewGeneration) {
  // Nine gaps give nine frames. The text starts at column 76 of row 24, so the eight blanks of the
  // Tab run past column 80 and the comparison also covers a wrap at the window's bottom.
  read("ab{-}{Left}{-}{Ins}{-}c{-}{BS}{-}{End}{-}{Del}{-}{Tab}{-}{Esc}{-}{Enter}", 24, 70);
  ASSERT_EQ(display.frames.size(), 9u);
  for (size_t i = 1; i < display.frames.size(); ++i) {
    const ScreenState& before = display.frames[i - 1];
    const ScreenState& after = display.frames[i];
    // The cursor shape is left out: a frame that differs in shape alone, as after Ins, is not
    // required to have a new generation.
    const bool changed =
        after.cells != before.cells || after.row != before.row || after.column != before.column;
    EXPECT_TRUE(!changed || after.generation != before.generation) << "present " << i;
  }
}

TEST_F(LineEditor, CtrlTTogglesTheKeyLine) {
  read("{C-T}{Enter}");
  EXPECT_TRUE(console().key_line_on);
  EXPECT_EQ(row_text(25).substr(0, 17), "1       2       3");
  // The switch is kept in the console, so the second read finds the key line on and turns it off.
  read("{C-T}{Enter}", 11);
  EXPECT_FALSE(console().key_line_on);
  EXPECT_EQ(row_text(25), std::string(80, ' '));
}

TEST_F(LineEditor, BreakWritesAfterTheTypedText) {
  // Ctrl-C breaks here, whereas poll_key hands it over as an ordinary key.
  for (std::string_view key : {"{C-C}", "{Break}"}) {
    // The break leaves by an exception with its text still on row 10, so the second key needs a
    // fresh console.
    reset_console();
    EXPECT_THROW(read(std::string("ab{Home}cd") + std::string(key)), ProgramExit) << key;
    EXPECT_EQ(row_text(10).substr(0, 16), "Name: cd*Break* ") << key;
  }
  EXPECT_EQ(host.discards, 2);
}

TEST_F(LineEditor, RedirectedInputUsesByteMeanings) {
  attach_key_source(&keys, false);
  struct Case {
    std::string_view bytes;
    std::string text;
  };
  // Carriage return ends a line; a line feed neither ends it nor enters the text. Byte 0x1b clears
  // what came before it and 0x08 erases one character, while 0x7f is kept. The split literals stop
  // the hex escape from swallowing the letters that follow.
  const Case cases[] = {
      {"ab\x1b"
       "cd\r",
       "cd"},
      {"a\x08"
       "b\r",
       "b"},
      {"a\tb\r", "a       b"},
      {"a\x7f\r", "a\x7f"},
      {"ab\nc\r", "abc"},
  };
  for (const Case& c : cases) {
    keys.type(c.bytes);
    EXPECT_EQ(std::string(read_console_line().bytes()), c.text);
  }
  // Without a carriage return the four characters never become a line: the end of the input raises
  // an error, where poll_key would end the program.
  keys.type("lost");
  keys.end_input();
  try {
    read_console_line();
    FAIL() << "no error at the end of the input";
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.number, kInputPastEnd);
  }
}

}  // namespace
}  // namespace duelsort
