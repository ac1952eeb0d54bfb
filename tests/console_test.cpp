/*
 * Drives the 80x25 text screen through the cursor, colour and print calls and checks the cells,
 * cursor position and attribute they leave behind. The tests work on the one screen that console()
 * returns, and the fixture resets nothing, so a test that relies on a position or a colour sets it
 * first. Errors are caught and turned into numbers, so that a refused call can be compared with a
 * plain integer. The last test goes one step further and renders the screen after each change in
 * two ways, which must give the same bytes.
 */
#include "services/console.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/terminal/presenter.hpp"
#include "host/terminal/terminal_profile.hpp"
#include "services/print.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

struct ConsoleTest : ::testing::Test {
  static std::string row_text(int row) {
    std::string text;
    for (int c = 1; c <= kScreenColumns; ++c)
      text += static_cast<char>(console().cell(row, c).code);
    return text;
  }
  // Reduces the way an operation ends to one number: the number a RaisedError carries, or the one
  // error_number() holds when the error ended the program with ProgramExit. 0 means the operation
  // returned normally.
  static int raised_by(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const RaisedError& e) {
      return e.number;
    } catch (const ProgramExit&) {
      return error_number();
    }
    return 0;
  }
};

// Column 81 stands for a wrap that is still waiting: 80 characters leave the cursor on row 5.
// Wrapping at once would put it on row 6, and the line end that follows would then go on to row 7.
TEST_F(ConsoleTest, WrapWaitsAfterColumn80) {
  set_cursor(5, 1);
  print_text(Text(std::string(80, 'x')));
  EXPECT_EQ(console().row, 5);
  EXPECT_EQ(console().column, 81);
  console_new_line();  // a text that ends in column 80, then a line end: one row down
  EXPECT_EQ(console().row, 6);
  EXPECT_EQ(console().column, 1);

  // The 81st character carries out the waiting wrap: it lands in row 9, column 1.
  set_cursor(8, 1);
  print_text(Text(std::string(80, 'a') + "b"));
  EXPECT_EQ(console().cell(9, 1).code, 'b');
  EXPECT_EQ(console().column, 2);
}

TEST_F(ConsoleTest, LineEndOnRow24ScrollsTheWindowOnly) {
  set_cursor(1, 1);
  print_text("top");
  set_cursor(25, 1);
  print_text("bottom");
  set_colours(15, 1);
  set_cursor(24, 1);
  print_line("last");
  // The scroll drops row 1, lifts "last" from row 24 to 23 and fills row 24 with blanks in the
  // current colours, 1 * 16 + 15 = 0x1F. Row 25 lies outside the window and keeps its text.
  EXPECT_EQ(row_text(1).substr(0, 3), "   ");
  EXPECT_EQ(row_text(23).substr(0, 4), "last");
  EXPECT_EQ(row_text(24), std::string(80, ' '));
  EXPECT_EQ(console().cell(24, 1).attribute, 0x1F);
  EXPECT_EQ(row_text(25).substr(0, 6), "bottom");
  EXPECT_EQ(console().row, 24);

  set_colours(7, 0);
  set_cursor(23, 1);
  print_line(repeat_char(78, 32));  // no scroll: row 24, column 1
  EXPECT_EQ(console().row, 24);
  EXPECT_EQ(row_text(23).substr(0, 4), "    ");
}

TEST_F(ConsoleTest, ControlCodes) {
  // Tab stops are eight columns apart, at 1, 9, 17: column 4 goes to 9, and a cursor already on a
  // stop goes on to the next.
  set_cursor(2, 4);
  console_put_char(9);
  EXPECT_EQ(console().column, 9);
  console_put_char(9);
  EXPECT_EQ(console().column, 17);
  // Codes 28 and 29 step right and left across the ends of rows, 30 and 31 go up and down, and 11
  // goes to the top left corner.
  set_cursor(2, 80);
  console_put_char(28);
  EXPECT_EQ(console().row, 3);
  EXPECT_EQ(console().column, 1);
  console_put_char(29);
  EXPECT_EQ(console().row, 2);
  EXPECT_EQ(console().column, 80);
  set_cursor(24, 80);
  console_put_char(28);  // no row below inside the window: stays
  EXPECT_EQ(console().row, 24);
  console_put_char(31);
  EXPECT_EQ(console().row, 24);
  console_put_char(30);
  EXPECT_EQ(console().row, 23);
  console_put_char(11);
  EXPECT_EQ(console().row, 1);
  EXPECT_EQ(console().column, 1);
  set_cursor(4, 4);
  print_text(Text(std::string("\x1b[2J", 4)));  // ESC is a glyph, not a command
  EXPECT_EQ(console().cell(4, 4).code, 0x1B);
  EXPECT_EQ(console().column, 8);
}

TEST_F(ConsoleTest, BadArgumentsRaise5AndChangeNothing) {
  set_cursor(3, 7);
  set_colours(14, 1);
  const std::function<void()> bad[] = {
      [] { set_cursor(26, 1); },
      [] { set_cursor(0, 1); },
      [] { set_cursor(1, 0); },
      [] { set_cursor(1, 81); },
      [] { set_colours(32, 0); },
      [] { set_colours(0, 16); },
      [] { set_colours(-1, std::nullopt); },
      [] { char_text(256); },
      [] { repeat_char(-1, 32); },
      [] { repeat_first_char(3, ""); },
      [] { repeat_first_char(-1, "."); },
  };
  // The screen is checked only after all the cases have run, so a call that raised but had already
  // moved the cursor or changed a colour would show below.
  for (const auto& operation : bad) EXPECT_EQ(raised_by(operation), 5);
  EXPECT_EQ(console().row, 3);
  EXPECT_EQ(console().column, 7);
  EXPECT_EQ(console().attribute(), 0x1E);

  set_cursor(25, 80);  // allowed while the key label line is off
  // The labels take over row 25 in fields of eight columns: the tenth starts at offset 9 * 8 = 72.
  // From then on the cursor may not be placed there, and clearing the screen leaves the labels in
  // view.
  show_key_line(true);
  EXPECT_EQ(raised_by([] { set_cursor(25, 1); }), 5);
  EXPECT_EQ(row_text(25).substr(0, 18), "1       2       3 ");
  EXPECT_EQ(row_text(25).substr(72), "10      ");
  clear_screen();
  EXPECT_EQ(row_text(25).substr(0, 2), "1 ");
}

TEST_F(ConsoleTest, AResetIsAChangeAnAttachedDisplaySees) {
  print_text("x");
  // The number has to grow across the reset. If it started afresh, a display that compares it with
  // the last one it saw could miss the change.
  const std::uint64_t before = console().generation;
  reset_console();
  EXPECT_GT(console().generation, before);
}

TEST_F(ConsoleTest, ColoursAndBuilders) {
  // Only the low three bits of the background count, so 9 acts as 1.
  set_colours(15, 9);
  EXPECT_EQ(console().attribute(), 0x1F);
  // Adding 16 to a foreground asks for blink, which is bit 7 of the attribute: 0x80 + 7 * 16 + 4 =
  // 0xF4.
  set_colours(16 + 4, 7);
  EXPECT_EQ(console().attribute(), 0xF4);
  EXPECT_EQ(repeat_char(0, 32).length(), 0);
  EXPECT_EQ(repeat_first_char(79, ".").bytes(), std::string(79, '.'));
  // The code is taken modulo 256 here, so 321 gives 'A', whereas char_text refuses 256.
  EXPECT_EQ(repeat_char(3, 256 + 65).bytes(), "AAA");
  EXPECT_EQ(char_text(12).bytes(), "\f");
}

// Every change marks the rows it touches: a present that compares the marked rows alone sends
// what one that compares every row sends, after a redraw too.
TEST_F(ConsoleTest, APresentOfTheMarkedRowsSendsWhatAWholeComparisonSends) {
  const TerminalProfile profile =
      detect_profile(TerminfoEntry::load("xterm-256color"), nullptr, true, false);
  const std::vector<std::function<void()>> steps{
      [] { print_text("first"); },
      [] {
        set_cursor(3, 70);
        set_colours(15, 1);
        print_line(Text(std::string(30, 'w')));  // wraps onto row 4
      },
      [] {
        set_cursor(24, 5);
        print_line("scrolled");  // the line end on row 24 scrolls the window
      },
      [] {
        console_put_char(9);
        console_put_char('t');
      },
      [] { show_key_line(true); },
      [] { show_key_line(false); },
      [] {
        console_place_cursor(25, 80);
        console_put_glyph(1);
      },
      [] { console_put_char(12); },
      [] {
        set_cursor(12, 40);
        print_text("after the clear");
      },
      [] { reset_console(); },
  };
  // Each way of rendering keeps its own record of what was sent, so neither profits from the
  // other's frames.
  SentScreen marked;
  SentScreen whole;
  for (size_t step = 0; step < steps.size(); ++step) {
    steps[step]();
    if (step == 6) marked.valid = whole.valid = false;  // a resize redraws the terminal
    // The copy is taken before either render, so both start from the same cells, and the marks are
    // switched off in the copy alone.
    ScreenState unmarked = console();
    unmarked.rows_marked = false;
    std::string from_marks;
    std::string from_every_row;
    render_frame(console(), profile, TerminalSize{25, 80}, marked, from_marks);
    render_frame(unmarked, profile, TerminalSize{25, 80}, whole, from_every_row);
    // A row that was changed but not marked would be missing from the first string and present in
    // the second.
    EXPECT_EQ(from_marks, from_every_row) << "step " << step;
  }
}

}  // namespace
}  // namespace duelsort
