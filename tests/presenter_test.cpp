#include "host/terminal/presenter.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "emulated_terminal.hpp"
#include "host/terminal/terminal_profile.hpp"
#include "presenter_support.hpp"
#include "pty_support.hpp"

namespace duelsort {
namespace {

TerminalProfile xterm_like() {
  TerminalProfile p;
  p.underline_cursor = "\x1b[4 q";
  p.block_cursor = "\x1b[2 q";
  p.default_cursor = "\x1b[2 q";
  return p;
}

ScreenState blank_console() {
  ScreenState s;
  for (Cell& c : s.cells) c = Cell{32, 7};
  return s;
}

// A presenter's view after the first full frame, for tests of what follows it.
struct Shown {
  TerminalProfile profile = xterm_like();
  // Built from the profile, so the profile has to stay declared before it: members are initialised
  // in declaration order.
  EmulatedTerminal terminal{profile};
  ScreenState console = blank_console();
  // Carries what the terminal is believed to show from one render_frame call to the next; a fresh
  // SentScreen makes the next frame a full one.
  SentScreen sent;
  std::string first;

  // A shown cursor is brought back to the console cursor after every frame; a hidden one is not.
  explicit Shown(CursorShape shape = CursorShape::hidden) {
    console.cursor = shape;
    render_frame(console, profile, kFits, sent, first);
    terminal.feed(first);
  }
  // Advances the sent record but does not feed the emulated terminal. A test that later calls
  // expect_next_within has to feed these bytes itself, or the terminal falls behind the record.
  std::string next(std::optional<TerminalSize> size = kFits) {
    std::string out;
    render_frame(console, profile, size, sent, out);
    return out;
  }
  // The next frame on the emulated terminal: it must show the console, in at most `budget` bytes.
  std::string expect_next_within(size_t budget) {
    const std::string out = next();
    terminal.feed(out);
    EXPECT_TRUE(terminal.shows(console));
    // The budget is an upper limit, so a shorter encoding still passes; the check above is what
    // rejects a frame that is short because it is wrong.
    EXPECT_LE(out.size(), budget) << ::testing::PrintToString(out);
    return out;
  }
};

// Bytes outside escape sequences: what the terminal shows as characters.
std::string shown_text(std::string_view bytes) {
  // Counts bytes, not characters: a UTF-8 glyph adds two or three. Only sequences that begin with
  // ESC [ are dropped, so any other escape stays in the result and shows up in the tests.
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // Skips ESC and [, then the loop runs to the final byte in 0x40 to 0x7E, and the for loop's
      // own increment steps over it. For "\x1b[2;21HA" it stops on H and only A is kept.
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
      continue;
    }
    text += bytes[i];
  }
  return text;
}

TEST(Presenter, FirstFrameClearsIn7On0AndWritesEveryCell) {
  Shown view;
  EXPECT_EQ(view.first.rfind("\x1b[?25l\x1b[0;37;40m\x1b[H\x1b[2J", 0), 0u) << view.first;
  // 25 rows of 80 columns make 2000 cells, and blanks take one byte apiece.
  EXPECT_EQ(shown_text(view.first), std::string(2000, ' '));
  EXPECT_EQ(view.next(), "") << "an unchanged screen sends nothing";
}

// Where cleared cells take the background in force (bce), or there are no colours, the cleared
// terminal already shows blanks of 7 on 0: only the cells that differ from them are written.
TEST(Presenter, AfterTheClearOnlyTheCellsThatDifferAreWritten) {
  ScreenState s = blank_console();
  put(s, 3, 35, "DUELSORT", 0x0F);
  // The last two cells of the screen. Blanks show no foreground, so the expected frames send only
  // the background 44, or reverse video without colours.
  put(s, 25, 79, "  ", 0x17);
  put(s, 12, 1, "\0\0", 0x8E);  // blanks of another foreground look the same
  TerminalProfile bce = xterm_like();
  bce.back_colour_erase = true;
  TerminalProfile mono = xterm_like();
  mono.colours = ColourMode::mono;
  const struct {
    TerminalProfile profile;
    std::string frame;
  } rows[] = {
      {bce, "\x1b[?25l\x1b[0;37;40m\x1b[H\x1b[2J\x1b[3;35H\x1b[97mDUELSORT\x1b[25;79H\x1b[44m  "},
      {mono, "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[3;35H\x1b[0;1mDUELSORT\x1b[25;79H\x1b[0;7m  "},
  };
  for (const auto& row : rows) {
    SentScreen sent;
    std::string out;
    render_frame(s, row.profile, kFits, sent, out);
    EXPECT_EQ(out, row.frame);
  }
}

TEST(Presenter, OneChangedCellCostsAMoveAColourAndTheGlyph) {
  Shown view;
  // Attribute 0x4F is foreground 15 on background 4, which ANSI numbers as 97 and 41. The budget
  // is 7 bytes for the move, 8 for the colours and 1 for the glyph.
  put(view.console, 4, 42, "3", 0x4F);
  view.console.row = 4;
  view.console.column = 43;     // the console cursor follows the write, as print_text leaves it
  view.expect_next_within(16);  // CSI 4;42H, CSI 97;41m, 3
}

TEST(Presenter, ColoursAreSentOnlyWhenTheyChange) {
  Shown view;
  // The first text costs 7 + 5 + 12 bytes and the second 7 + 5 + 6, which makes 42. Foreground 15
  // is still in force at the second, so only the background 41 is added.
  put(view.console, 3, 35, "DUELSORT.EXE", 0x0F);
  put(view.console, 4, 38, " 1.02 ", 0x4F);
  view.console.row = 4;
  view.console.column = 44;
  view.expect_next_within(42);  // two moves, and one SGR of one number before each text
}

TEST(Presenter, AttributesBecomeSgr) {
  // From the 7 on 0 that the clear leaves in force.
  struct Row {
    int attribute;
    std::string sgr;
  };
  // The low four bits are the foreground, the next three the background and the top bit blink.
  // 0xFC gives 5 for blink, 91 for foreground 12 and 47 for background 7. 0x47 gives only 41,
  // because foreground 7 is already in force. Red and blue swap places between the two numberings:
  // 4 becomes 31 and 1 becomes 34.
  const Row rows[] = {
      {0x0F, "97"},   {0x4F, "97;41"},   {0x01, "34"},    {0x06, "33"},    {0x09, "94"},
      {0x8E, "5;93"}, {0x70, "30;47"},   {0x74, "31;47"}, {0x2F, "97;42"}, {0x1F, "97;44"},
      {0x47, "41"},   {0xFC, "5;91;47"}, {0x03, "36"},    {0x05, "35"},    {0x08, "90"},
  };
  const std::string clear = "\x1b[?25l\x1b[0;37;40m\x1b[H\x1b[2J";
  for (const Row& row : rows) {
    ScreenState s = blank_console();
    // A visible glyph is needed here: with blanks the foreground would not have to be sent.
    for (Cell& c : s.cells) c = Cell{'x', static_cast<std::uint8_t>(row.attribute)};
    SentScreen sent;
    std::string out;
    render_frame(s, xterm_like(), kFits, sent, out);
    // The 3 stands for ESC, [ and m around the numbers. Only this prefix is compared; the cells
    // follow it.
    EXPECT_EQ(out.substr(0, clear.size() + row.sgr.size() + 3), clear + "\x1b[" + row.sgr + "m")
        << "attribute " << row.attribute;
  }
}

TEST(Presenter, BlinkIsSwitchedOffAlone) {
  Shown view;
  // 0x87 is 7 on 0 with the blink bit, so neither colour has to be sent again. The bytes add up to
  // 3 + 4 + 2 + 5 + 1 = 15.
  put(view.console, 1, 1, "ab", 0x87);
  put(view.console, 1, 3, "c", 0x07);
  view.console.column = 4;
  // CSI H (the hidden cursor was left past the first frame's last cell), CSI 5m ab, CSI 25m c.
  view.expect_next_within(15);
}

TEST(Presenter, CursorMovesTakeTheShortestForm) {
  struct Row {
    int from_row, from_column, to_row, to_column;
    std::string move;
  };
  const Row rows[] = {
      {5, 10, 5, 11, "\x1b[C"},  {5, 10, 5, 30, "\x1b[20C"}, {5, 10, 5, 7, "\x1b[3D"},
      {5, 10, 7, 10, "\x1b[2B"}, {5, 10, 4, 10, "\x1b[A"},   {5, 10, 20, 62, "\x1b[20;62H"},
      {5, 10, 9, 1, "\x1b[9H"},  {5, 10, 1, 1, "\x1b[H"},    {5, 10, 5, 10, ""},
  };
  for (const Row& row : rows) {
    Shown view(CursorShape::underline);
    // The start position is planted in both the record and the emulated terminal. If the two
    // disagreed, a relative move would land on the wrong cell.
    view.sent.row = row.from_row;
    view.sent.column = row.from_column;
    view.terminal.feed("\x1b[" + std::to_string(row.from_row) + ";" +
                       std::to_string(row.from_column) + "H");
    view.console.row = row.to_row;
    view.console.column = row.to_column;
    ++view.console.generation;
    SCOPED_TRACE(std::to_string(row.to_row) + "," + std::to_string(row.to_column));
    // The screen is unchanged, so the frame is the move alone. From 5,10 to 5,30 the relative form
    // takes 5 bytes where "\x1b[5;30H" takes 7. The empty move gives a budget of 0, so nothing at
    // all may be sent.
    view.expect_next_within(row.move.size());
  }
}

TEST(Presenter, ShortGapsAreRewrittenInsteadOfSkipped) {
  Shown view;
  // Between X and Y, rewriting two blanks costs 2 bytes and skipping them with CSI 2C costs 4.
  // Between Y and Z the gap is 16 columns, and there the 5 bytes of CSI 16C win. The sum is 7 + 1
  // + 2 + 1 + 5 + 1 = 17.
  put(view.console, 5, 10, "X", 7);
  put(view.console, 5, 13, "Y", 7);
  put(view.console, 5, 30, "Z", 7);
  view.console.row = 5;
  view.console.column = 31;
  view.expect_next_within(17);  // CSI 5;10H X, two blanks again, Y, CSI 16C Z
}

TEST(Presenter, ACursorThatStaysIsSavedAndRestoredWhenThatIsShorter) {
  Shown view(CursorShape::underline);
  view.console.row = 14;
  view.console.column = 41;
  ++view.console.generation;
  // Brings the terminal's cursor to 14,41 first, so that the next frame starts from there and has
  // to return there.
  view.terminal.feed(view.next());
  // Save and restore take 2 bytes each, against 8 for the move back with CSI 14;41H. The frame is
  // 2 + 8 + 8 + 1 + 2 = 21 bytes.
  put(view.console, 20, 10, "x", 0x4F);
  view.expect_next_within(21);  // ESC 7, CSI 20;10H, CSI 97;41m x, ESC 8
  EXPECT_EQ(view.sent.attribute, 7) << "the restore brings the saved colours back";
  put(view.console, 14, 42, "y", 7);
  view.expect_next_within(6);  // a short way back beats the save: " y", CSI 2D
}

TEST(Presenter, AfterColumn80TheNextMoveIsAbsolute) {
  Shown view;
  put(view.console, 6, 80, "E", 7);
  put(view.console, 7, 1, "F", 7);
  view.console.row = 7;
  view.console.column = 2;
  // After a glyph in column 80, terminals differ in where a relative move starts from, so the row
  // is given outright. Column 1 is the default and is left out of CSI 7H.
  EXPECT_EQ(view.next(), "\x1b[6;80HE\x1b[7HF");
}

TEST(Presenter, PendingWrapShowsTheCursorOnColumn80) {
  Shown view(CursorShape::underline);
  view.console.row = 12;
  // Column 81 is the console's state after writing column 80, before it wraps. The terminal has no
  // such column, so the cursor goes to 80.
  view.console.column = 81;
  ++view.console.generation;
  EXPECT_EQ(view.next(), "\x1b[12;80H");
}

TEST(Presenter, GlyphsAreUtf8OrAsciiLookAlikes) {
  struct Row {
    std::uint8_t code;
    std::string utf8;
    char ascii;
  };
  const Row rows[] = {
      {201, "\u2554", '+'},  {205, "\u2550", '-'},  {187, "\u2557", '+'},  {186, "\u2551", '|'},
      {200, "\u255A", '+'},  {188, "\u255D", '+'},  {0x01, "\u263A", 'o'}, {0x1B, "\u2190", '<'},
      {0x7F, "\u2302", '^'}, {0x00, " ", ' '},      {130, "\u00E9", 'e'},  {'A', "A", 'A'},
      {0xB0, "\u2591", '#'}, {0xE1, "\u00DF", 'B'}, {0xFF, "\u00A0", ' '}, {0x0D, "\u266A", 'd'},
  };
  for (const Row& row : rows) {
    for (const bool utf8 : {true, false}) {
      Shown view;
      // Changing the profile after the first frame is enough: the blanks already sent are not sent
      // again, and only the new cell shows the difference.
      view.profile.utf8 = utf8;
      // On blue, so that the blanks (0 and 32) differ from the cells around them.
      put(view.console, 2, 21, std::string(1, static_cast<char>(row.code)), 0x17);
      view.console.row = 2;
      view.console.column = 22;
      const std::string expected = utf8 ? row.utf8 : std::string(1, row.ascii);
      EXPECT_EQ(view.next(), "\x1b[2;21H\x1b[44m" + expected) << "code " << int{row.code};
    }
  }
}

TEST(Presenter, NoScreenByteReachesTheTerminalAsAControl) {
  for (const bool utf8 : {true, false}) {
    ScreenState s = blank_console();
    for (int code = 0; code < 256; ++code) {
      s.cells[static_cast<size_t>(code)] = Cell{static_cast<std::uint8_t>(code), 7};
    }
    put(s, 10, 1, "\x1b[2J\x1b]0;owned\x07\r\n", 7);  // an item holding escape sequences
    TerminalProfile p = xterm_like();
    p.utf8 = utf8;
    SentScreen sent;
    std::string out;
    render_frame(s, p, kFits, sent, out);
    const std::string text = shown_text(out);
    for (const char ch : text) {
      // Where char is signed, the bytes of a UTF-8 glyph would be negative and fail the comparison
      // with 0x20.
      const auto byte = static_cast<unsigned char>(ch);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int{byte};
      if (!utf8) {
        EXPECT_LT(byte, 0x80);
      }
    }
    // Without UTF-8 each cell gives one byte. A control sequence let through from the cells would
    // be dropped by shown_text and leave fewer than 2000.
    EXPECT_EQ(text.size(), utf8 ? text.size() : 2000u);
  }
}

TEST(Presenter, TruecolorUsesTheVgaPalette) {
  Shown view;
  view.profile.colours = ColourMode::truecolor;
  // Forgets the 16-colour frame, so the next one clears the screen and states its colours in full.
  view.sent = SentScreen{};
  view.first.clear();
  render_frame(view.console, view.profile, kFits, view.sent, view.first);
  EXPECT_NE(view.first.find("\x1b[0;38;2;170;170;170;48;2;0;0;0m"), std::string::npos);
  put(view.console, 4, 38, " ", 0x4F);  // a blank: only its background is sent
  put(view.console, 4, 39, "b", 0x06);
  put(view.console, 4, 40, "x", 0x8C);
  view.console.row = 4;
  view.console.column = 41;
  // For b both colours change, as the background goes back from red to black. For x the background
  // stays, so only blink and the foreground are sent.
  EXPECT_EQ(view.next(),
            "\x1b[4;38H\x1b[48;2;170;0;0m \x1b[38;2;170;85;0;48;2;0;0;0mb"
            "\x1b[5;38;2;255;85;85mx");
}

TEST(Presenter, WithoutColoursBrightIsBoldAndBackgroundsAreReversed) {
  Shown view;
  view.profile.colours = ColourMode::mono;
  put(view.console, 4, 38, "v", 0x4F);
  put(view.console, 4, 39, "w", 0x0F);
  put(view.console, 4, 40, "x", 0x09);
  put(view.console, 4, 41, "y", 0x07);
  put(view.console, 4, 42, "z", 0x01);  // the same look as 7 on 0: no SGR
  view.console.row = 4;
  view.console.column = 43;
  // An SGR here starts with 0, because bold and reverse must be switched off before the new look.
  // w and x differ in colour but are both plain bold, so one SGR serves both.
  EXPECT_EQ(view.next(), "\x1b[4;38H\x1b[0;1;7mv\x1b[0;1mwx\x1b[0myz");
}

TEST(Presenter, SmallTerminalShowsTheNoticeUntilAResizeMakesRoom) {
  Shown view;
  // The size is given as rows, then columns, while the notice prints columns first: {20, 60} reads
  // 60x20.
  const TerminalSize small{20, 60};
  EXPECT_EQ(view.next(small),
            "\x1b[?25l\x1b[0;37;40m\x1b[H\x1b[2JTerminal is 60x20; DUELSORT needs 80x25");
  put(view.console, 3, 3, "x", 7);
  ++view.console.generation;
  EXPECT_EQ(view.next(small), "") << "the notice stands while the size stays";
  // A new size draws the notice again even though it is still too small. The text is cut so that
  // it cannot wrap: 23 bytes of preparation and 20 of notice.
  EXPECT_EQ(view.next(TerminalSize{25, 20}).size(), 6u + 11u + 6u + 20u) << "cut to 20 columns";
  const std::string redraw = view.next(TerminalSize{30, 100});
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(shown_text(redraw).size(), 2000u);
  EXPECT_EQ(size_notice(TerminalSize{24, 80}), "Terminal is 80x24; DUELSORT needs 80x25");
}

TEST(Presenter, CursorShowsOnlyWhileALineIsRead) {
  Shown view;
  view.console.cursor = CursorShape::underline;
  view.console.row = 18;
  view.console.column = 24;
  // The cursor is moved and shaped before it is shown, so it never appears in the old place or
  // shape.
  EXPECT_EQ(view.next(), "\x1b[18;24H\x1b[4 q\x1b[?25h");
  view.console.cursor = CursorShape::block;
  EXPECT_EQ(view.next(), "\x1b[2 q");
  view.console.cursor = CursorShape::hidden;
  EXPECT_EQ(view.next(), "\x1b[?25l");

  // The last shape sent was the block, so showing the underline again has to send its sequence as
  // well.
  view.profile.underline_cursor = "\x1b[?2c";  // the Linux console's own form
  view.console.cursor = CursorShape::underline;
  EXPECT_EQ(view.next(), "\x1b[?2c\x1b[?25h");
}

TEST(Presenter, ResetSequenceRestoresTheDefaults) {
  EXPECT_EQ(reset_sequence(xterm_like()), "\x1b[0m\x1b[2 q\x1b[?25h");
  // A profile without a default cursor sequence leaves that part out; the colours are still reset
  // and the cursor is still shown.
  EXPECT_EQ(reset_sequence(TerminalProfile{}), "\x1b[0m\x1b[?25h");
}

// The presenter on a real pseudo-terminal: one write per present, nothing for an unchanged model.
class PresenterOnPty : public PtyTest {};

TEST_F(PresenterOnPty, PresentsChangesAndRingsTheBellAfterThem) {
  Terminal terminal(slave_, slave_, nullptr);
  Presenter presenter(terminal, xterm_like());
  ScreenState s = blank_console();
  presenter.present(s);
  EXPECT_EQ(shown_text(drain()).size(), 2000u);
  presenter.present(s);
  EXPECT_EQ(drain(), "");
  put(s, 8, 32, "F", 0x0A);
  s.row = 8;
  s.column = 33;
  ++s.generation;
  // No present comes before this call: bell itself has to send the changed cell, and the BEL comes
  // after it in the output.
  presenter.bell(s);  // the bell follows the screen it belongs to
  EXPECT_EQ(drain(), "\x1b[8;32H\x1b[92mF\a");
  // The model has not changed since the bell, so without this call the next present would send
  // nothing.
  presenter.redraw_fully();
  presenter.present(s);
  EXPECT_NE(drain().find("\x1b[2J"), std::string::npos);
}

TEST_F(PresenterOnPty, SmallPtyGetsTheNotice) {
  winsize w{20, 60, 0, 0};
  // Replaces the 25 by 80 that the fixture sets, and does so before the presenter draws its first
  // frame.
  ioctl(master_, TIOCSWINSZ, &w);
  Terminal terminal(slave_, slave_, nullptr);
  Presenter presenter(terminal, xterm_like());
  presenter.present(blank_console());
  EXPECT_EQ(shown_text(drain()), "Terminal is 60x20; DUELSORT needs 80x25");
}

// A terminal whose own cursor colour must be asked (mlterm's default foreground): no colour is
// given before its answer; the answer colours the shown cursor at once and becomes the reset.
TEST_F(PresenterOnPty, TheCursorIsColouredOnlyOnceItsOwnColourIsKnown) {
  Terminal terminal(slave_, slave_, nullptr);
  TerminalProfile profile = xterm_like();
  profile.cursor_colour_start = "\x1b]10;";
  profile.cursor_colour_end = "\a";
  profile.cursor_colour_query = "\x1b]10;?\a";
  terminal.set_reset_sequence(reset_sequence(profile));
  terminal.enter_raw_mode();
  Presenter presenter(terminal, profile);
  ScreenState s = blank_console();
  s.cursor = CursorShape::underline;
  presenter.present(s);
  EXPECT_EQ(drain().find("\x1b]10;"), std::string::npos);
  presenter.take_own_cursor_colour("rgb:ffff/ffff/ffff");
  EXPECT_EQ(drain(), "\x1b]10;#aaaaaa\a");
  s.cell(s.row, s.column).attribute = 0x1E;  // yellow on blue under the cursor
  ++s.generation;
  presenter.present(s);
  EXPECT_NE(drain().find("\x1b]10;#ffff55\a"), std::string::npos);
  EXPECT_EQ(terminal.reset_sequence(), "\x1b[0m\x1b[2 q\x1b]10;rgb:ffff/ffff/ffff\a\x1b[?25h");
  presenter.take_own_cursor_colour("rgb:0/0/0");  // a second answer changes nothing
  EXPECT_EQ(drain(), "");
  terminal.restore();
  EXPECT_EQ(drain(), "\x1b[0m\x1b[2 q\x1b]10;rgb:ffff/ffff/ffff\a\x1b[?25h");
}

TEST_F(PresenterOnPty, AVanishedTerminalIsReportedOnce) {
  Terminal terminal(slave_, slave_, nullptr);
  Presenter presenter(terminal, xterm_like());
  int reports = 0;
  presenter.on_terminal_gone([&reports] { ++reports; });
  close(master_);
  // Gives the fixture's TearDown a descriptor of its own to close, since the master is already
  // closed here.
  master_ = open("/dev/null", O_RDONLY);
  ScreenState s = blank_console();
  presenter.present(s);
  // Changes the model so that the second present has something to send; the report must still come
  // only once over the three calls.
  ++s.generation;
  s.cell(1, 1).code = 'x';
  presenter.present(s);
  presenter.bell(s);
  EXPECT_TRUE(terminal.gone());
  EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace duelsort
