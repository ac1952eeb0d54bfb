// What a present costs once the screen is up: nothing for what cannot be seen, and the cheapest
// form the terminal allows for what can.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/presenter.hpp"
#include "host/terminal_profile.hpp"

namespace duelsort {
namespace {

constexpr TerminalSize kFits{25, 80};

void put(ScreenState& s, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (char ch : text) s.cell(row, column++) = Cell{static_cast<std::uint8_t>(ch), attribute};
}

// A pair screen's row 20 after its first frame: an item in 15 on 0 at column 15 (and 15 on 0
// still in force, the blanks after it needing no other), the cursor hidden at the choice prompt.
// `term` picks what the terminal can erase with.
struct PairRow {
  explicit PairRow(const char* term, std::string_view item = "apple banana cherry")
      : profile(detect_profile(-1, term, nullptr, true, false)) {
    for (Cell& c : console.cells) c = Cell{32, 7};
    put(console, 20, 15, item, 0x0F);
    console.row = 23;
    console.column = 24;
    std::string first;
    render_frame(console, profile, kFits, sent, first);
  }
  // The next item in place of the old one, as the pair screen writes it: 60 blanks in 7 on 0,
  // then the item over them.
  std::string show(std::string_view item) {
    put(console, 20, 15, std::string(60, ' '), 0x07);
    put(console, 20, 15, item, 0x0F);
    ++console.generation;
    std::string out;
    render_frame(console, profile, kFits, sent, out);
    return out;
  }

  TerminalProfile profile;
  ScreenState console;
  SentScreen sent;
};

TEST(PresenterBytes, AHiddenCursorIsNotBroughtBack) {
  PairRow view("xterm-256color");
  EXPECT_EQ(view.show("kiwi grape fig lemon"), "\x1b[20;15Hkiwi grape fig lemon")
      << "no save and restore, no move back to the prompt; 15 on 0 is still in force";
  EXPECT_EQ(view.show("date elder fig lemon"), "\x1b[20Ddate elder") << "the short way from there";
}

TEST(PresenterBytes, AShownCursorStillEndsAtTheConsoleCursor) {
  PairRow view("xterm-256color");
  view.console.cursor = CursorShape::underline;
  view.show("kiwi grape fig lemon");
  EXPECT_EQ(view.sent.row, 23);
  EXPECT_EQ(view.sent.column, 24);
}

// Some terminals draw the cursor in the colours of the cell under it: a blank that went out in
// black on black goes out again in its own colours when the cursor shows on it.
TEST(PresenterBytes, TheCellUnderAShownCursorDoesNotHideIt) {
  PairRow view("xterm-256color");  // the blanks after the item went out with 15 on 0 in force
  view.console.cursor = CursorShape::underline;
  view.console.row = 20;
  view.console.column = 35;
  std::string out;
  render_frame(view.console, view.profile, kFits, view.sent, out);
  EXPECT_EQ(out, "\x1b[20;35H\x1b[4 q\x1b[?25h") << "white on black shows the cursor";

  view.console.cursor = CursorShape::hidden;
  put(view.console, 21, 1, "xy", 0x00);
  out.clear();
  render_frame(view.console, view.profile, kFits, view.sent, out);
  put(view.console, 21, 2, " ", 0x07);  // goes out with black on black in force
  view.console.cursor = CursorShape::underline;
  view.console.row = 21;
  view.console.column = 2;
  out.clear();
  render_frame(view.console, view.profile, kFits, view.sent, out);
  EXPECT_EQ(out, "\x1b[D \x1b[D\x1b[37m \x1b[D\x1b[4 q\x1b[?25h");
}

TEST(PresenterBytes, ABlanksForegroundIsNotSent) {
  PairRow view("xterm-256color");
  // Only the foreground of the blanks changes: nothing to show.
  put(view.console, 20, 40, std::string(20, ' '), 0x0E);
  put(view.console, 21, 1, std::string(80, '\0'), 0x8C);
  ++view.console.generation;
  std::string out;
  render_frame(view.console, view.profile, kFits, view.sent, out);
  EXPECT_EQ(out, "");
  // A blank written after the item keeps the item's colours in force: its background is the same.
  PairRow spaces("screen");
  EXPECT_EQ(spaces.show("kiwi grape"), "\x1b[20;15Hkiwi grape" + std::string(9, ' '));
  EXPECT_EQ(spaces.show("fig banana cherry"), "\x1b[19Dfig banana cherry")
      << "15 on 0 is still in force";
}

TEST(PresenterBytes, RunsOfBlanksAreErasedWhereTheTerminalCan) {
  struct Row {
    const char* term;
    std::string_view tail;  // after the item
  };
  const Row rows[] = {
      {"xterm-256color", "\x1b[K"},  // the rest of the row is blank: EL
      {"linux", "\x1b[K"},
      {"vt220", "\x1b[K"},            // no colours: an erase leaves nothing to see
      {"screen", "               "},  // no bce: erased cells would lose their 0
      {"xterm-kitty", "               "},
  };
  for (const Row& row : rows) {
    PairRow view(row.term);
    EXPECT_EQ(view.show("kiwi"), "\x1b[20;15Hkiwi" + std::string(row.tail)) << row.term;
  }
  // Something further along the row: the blanks are erased where they are, and no further.
  PairRow marked("xterm-256color");
  put(marked.console, 20, 76, "|", 0x07);
  EXPECT_EQ(marked.show("apple banana cherry"), "\x1b[20;76H\x1b[37m|");
  EXPECT_EQ(marked.show("kiwi"), "\x1b[62D\x1b[97mkiwi\x1b[15X");
  EXPECT_EQ(marked.show("kiwi fig"), " fig") << "the cursor stayed where the erase began";
}

TEST(PresenterBytes, AnErasedBackgroundIsSetFirstAndReverseVideoIsWritten) {
  PairRow colours("xterm-256color");
  put(colours.console, 20, 15, std::string(60, ' '), 0x17);
  ++colours.console.generation;
  std::string out;
  render_frame(colours.console, colours.profile, kFits, colours.sent, out);
  EXPECT_EQ(out, "\x1b[20;15H\x1b[44m\x1b[60X");

  PairRow mono("vt220");
  put(mono.console, 20, 15, std::string(60, ' '), 0x17);
  ++mono.console.generation;
  out.clear();
  render_frame(mono.console, mono.profile, kFits, mono.sent, out);
  EXPECT_EQ(out, "\x1b[20;15H\x1b[0;7m" + std::string(60, ' ')) << "an erase may not reverse";
}

// The insert and overwrite cursors by terminal: DECSCUSR where the entry says so, inside tmux and
// where the terminal is known to take it; cnorm and cvvis where those are all there is.
TEST(PresenterBytes, CursorShapesFollowTheTerminal) {
  struct Row {
    const char* term;
    bool inside_tmux;
    std::string_view underline, block, default_shape;
  };
  const Row rows[] = {
      {"xterm-256color", false, "\x1b[4 q", "\x1b[2 q", "\x1b[2 q"},
      {"screen", false, "\x1b[34h\x1b[?25h", "\x1b[34l", "\x1b[34h\x1b[?25h"},
      {"screen", true, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"linux", false, "\x1b[?2c", "\x1b[?4c", "\x1b[?0c"},
      {"linux", true, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      // No Ss in the entry, and cnorm and cvvis that differ only in blinking.
      {"xterm-kitty", false, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"rxvt-unicode-256color", false, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"rxvt-unicode", false, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"vt220", false, "", "", ""},
  };
  for (const Row& row : rows) {
    const TerminalProfile p = detect_profile(-1, row.term, nullptr, true, false, row.inside_tmux);
    EXPECT_EQ(p.underline_cursor, row.underline) << row.term << " " << row.inside_tmux;
    EXPECT_EQ(p.block_cursor, row.block) << row.term << " " << row.inside_tmux;
    EXPECT_EQ(p.default_cursor, row.default_shape) << row.term << " " << row.inside_tmux;
  }
}

}  // namespace
}  // namespace duelsort
