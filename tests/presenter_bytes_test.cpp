// What a present costs once the screen is up: nothing for what cannot be seen, and the cheapest
// form the terminal allows for what can.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "emulated_terminal.hpp"
#include "host/terminal/presenter.hpp"
#include "host/terminal/terminal_profile.hpp"
#include "presenter_support.hpp"

namespace duelsort {
namespace {

// A pair screen's row 20 after its first frame: an item in 15 on 0 at column 15 (and 15 on 0
// still in force, the blanks after it needing no other), the console cursor hidden at the choice
// prompt and, where the terminal erases in the background in force (bce) or has no colours, the
// terminal's cursor after the item, where the first frame's last change left it. `term` picks
// what the terminal can erase with.
struct PairRow {
  explicit PairRow(const char* term, std::string_view item = "apple banana cherry")
      : profile(detect_profile(TerminfoEntry::load(term), nullptr, true, false)),
        terminal(profile) {
    for (Cell& c : console.cells) c = Cell{32, 7};
    put(console, 20, 15, item, 0x0F);
    console.row = 23;
    console.column = 24;
    std::string first;
    render_frame(console, profile, kFits, sent, first);
    terminal.feed(first);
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
  // The next item on the emulated terminal: it must show the console, in at most `budget` bytes.
  void expect_show_within(std::string_view item, size_t budget) {
    const std::string out = show(item);
    terminal.feed(out);
    EXPECT_TRUE(terminal.shows(console)) << item;
    EXPECT_LE(out.size(), budget) << item << ": " << ::testing::PrintToString(out);
  }
  // The console as it stands on the emulated terminal, in at most `budget` bytes.
  void expect_present_within(size_t budget) {
    std::string out;
    render_frame(console, profile, kFits, sent, out);
    terminal.feed(out);
    EXPECT_TRUE(terminal.shows(console));
    EXPECT_LE(out.size(), budget) << ::testing::PrintToString(out);
  }

  TerminalProfile profile;
  EmulatedTerminal terminal;
  ScreenState console;
  SentScreen sent;
};

TEST(PresenterBytes, AHiddenCursorIsNotBroughtBack) {
  PairRow view("xterm-256color");
  // CSI 20;15H and the text: no save and restore, no move back to the prompt, 15 on 0 in force.
  view.expect_show_within("kiwi grape fig lemon", 28);
  view.expect_show_within("date elder fig lemon", 15);  // CSI 20D "date elder": the short way
}

TEST(PresenterBytes, AShownCursorStillEndsAtTheConsoleCursor) {
  PairRow view("xterm-256color");
  view.console.cursor = CursorShape::underline;
  view.terminal.feed(view.show("kiwi grape fig lemon"));
  EXPECT_TRUE(view.terminal.shows(view.console));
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
  EXPECT_EQ(out, "\x1b[C\x1b]12;#aaaaaa\a\x1b[4 q\x1b[?25h") << "grey on black shows the cursor";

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
  view.expect_present_within(0);
  // A blank written after the item keeps the item's colours in force: its background is the same.
  PairRow spaces("screen");
  spaces.expect_show_within("kiwi grape", 27);         // CSI 20;15H, the item and 9 blanks, no SGR
  spaces.expect_show_within("fig banana cherry", 22);  // CSI 19D and the item: 15 on 0 in force
}

TEST(PresenterBytes, RunsOfBlanksAreErasedWhereTheTerminalCan) {
  struct Row {
    const char* term;
    std::string_view tail;  // after the item
  };
  // The emulated terminal erases to the default colours where the entry has no bce, so an erase
  // there would show; the budget is CSI 20;15H and "kiwi", then the tail.
  const Row rows[] = {
      {"xterm-256color", "\x1b[K"},  // the rest of the row is blank: EL
      {"linux", "\x1b[K"},
      {"vt220", "\x1b[K"},            // no colours: an erase leaves nothing to see
      {"screen", "               "},  // no bce: erased cells would lose their 0
      {"xterm-kitty", "               "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.term);
    PairRow view(row.term);
    view.expect_show_within("kiwi", 12 + row.tail.size());
  }
  // Something further along the row: the blanks are erased where they are, and no further.
  PairRow marked("xterm-256color");
  put(marked.console, 20, 76, "|", 0x07);
  marked.expect_show_within("apple banana cherry", 14);  // CSI 20;76H CSI 37m |
  marked.expect_show_within("kiwi", 19);                 // CSI 62D CSI 97m kiwi CSI 15X
  marked.expect_show_within("kiwi fig", 4);  // " fig": the cursor stayed where the erase began
}

// "pear" over "plum tart": the blank after "pear" is unchanged and the text after it is not. An
// erase from the first change, then the text, saves writing that blank again.
TEST(PresenterBytes, TheEraseComesFirstWhereThatSavesABlankWrittenAgain) {
  PairRow view("xterm-256color", "plum tart");
  EXPECT_EQ(view.show("pear"), "\x1b[8D\x1b[Kear");
  EXPECT_EQ(view.show("peach pie"), "\x1b[Dch pie") << "nothing to erase: the text alone";
  EXPECT_EQ(view.show("pea"), "\x1b[6D\x1b[K") << "only blanks: the erase alone";
}

TEST(PresenterBytes, AnErasedBackgroundIsSetFirstAndReverseVideoIsWritten) {
  PairRow colours("xterm-256color");
  put(colours.console, 20, 15, std::string(60, ' '), 0x17);
  ++colours.console.generation;
  colours.expect_present_within(18);  // CSI 20;15H CSI 44m CSI 60X

  PairRow mono("vt220");
  put(mono.console, 20, 15, std::string(60, ' '), 0x17);
  ++mono.console.generation;
  mono.expect_present_within(74);  // CSI 20;15H CSI 0;7m and 60 blanks: an erase may not reverse
}

TEST(PresenterBytes, TheCursorTakesTheColourOfItsCell) {
  PairRow view("xterm-256color");
  view.console.cursor = CursorShape::underline;
  view.console.row = 20;
  view.console.column = 15;  // on the item, 15 on 0
  view.expect_present_within(40);
  std::string out;
  view.console.column = 16;  // the same colour: nothing about it
  render_frame(view.console, view.profile, kFits, view.sent, out);
  EXPECT_EQ(out, "\x1b[C");
  view.terminal.feed(out);
  put(view.console, 20, 17, "x", 0x1C);  // light red on blue
  view.console.column = 17;
  ++view.console.generation;
  out.clear();
  render_frame(view.console, view.profile, kFits, view.sent, out);
  EXPECT_NE(out.find("\x1b]12;#ff5555\a"), std::string::npos) << ::testing::PrintToString(out);
  view.terminal.feed(out);
  EXPECT_TRUE(view.terminal.shows(view.console));
  // A frame after a stop, which reset the terminal, gives the colour again.
  view.sent.valid = false;
  view.sent.cursor = view.sent.cursor_colour = -1;
  out.clear();
  render_frame(view.console, view.profile, kFits, view.sent, out);
  EXPECT_NE(out.find("\x1b]12;#ff5555\a"), std::string::npos);
}

}  // namespace
}  // namespace duelsort
