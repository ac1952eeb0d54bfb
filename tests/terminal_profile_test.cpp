// The terminal's profile from its terminfo entry, COLORTERM, NO_COLOR and the multiplexer it runs
// in: its colours, its cursor shapes and its cursor colours.
#include "host/terminal/terminal_profile.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/terminal/presenter.hpp"
#include "host/terminal/terminfo_entry.hpp"

namespace duelsort {
namespace {

TEST(TerminalProfile, ProfilesFollowTheTerminfoEntry) {
  struct Row {
    const char* term;
    const char* colorterm;
    ColourMode colours;
    std::string underline;
    std::string default_shape;
    Multiplexer multiplexer = Multiplexer::none;
  };
  const Row rows[] = {
      {"xterm-256color", nullptr, ColourMode::ansi16, "\x1b[4 q", "\x1b[2 q"},
      {"xterm-256color", "truecolor", ColourMode::truecolor, "\x1b[4 q", "\x1b[2 q"},
      {"xterm", "24bit", ColourMode::truecolor, "\x1b[4 q", "\x1b[2 q"},
      {"linux", nullptr, ColourMode::ansi16, "\x1b[?2c", "\x1b[?0c"},
      {"vt220", "truecolor", ColourMode::mono, "", ""},
      {"no-such-terminal", nullptr, ColourMode::ansi16, "", ""},
      {nullptr, nullptr, ColourMode::ansi16, "", ""},
      // COLORTERM as the outer terminal set it: tmux has 24-bit colours, screen has none.
      {"tmux-256color", "truecolor", ColourMode::truecolor, "\x1b[4 q", "\x1b[2 q",
       Multiplexer::tmux},
      {"screen", "truecolor", ColourMode::ansi16, "\x1b[4 q", "\x1b[0 q", Multiplexer::screen},
  };
  for (const Row& row : rows) {
    const TerminalProfile p =
        detect_profile(TerminfoEntry::load(row.term), row.colorterm, true, false, row.multiplexer);
    const char* name = row.term ? row.term : "(none)";
    EXPECT_EQ(p.colours, row.colours) << name;
    EXPECT_EQ(p.underline_cursor, row.underline) << name;
    EXPECT_EQ(p.default_cursor, row.default_shape) << name;
  }
}

TEST(TerminalProfile, NoColourAsksForTheRenditionWithoutColours) {
  struct Row {
    const char* term;
    const char* colorterm;
    bool bold, reverse, blink;
  };
  const Row rows[] = {
      {"xterm-256color", nullptr, true, true, true},
      {"xterm-256color", "truecolor", true, true, true},
      {"vt100", nullptr, true, true, true},
      {"dumb", nullptr, false, false, false},  // an entry with none of them
      {"no-such-terminal", nullptr, true, true, true},
  };
  for (const Row& row : rows) {
    const TerminalProfile p =
        detect_profile(TerminfoEntry::load(row.term), row.colorterm, true, true);
    EXPECT_EQ(p.colours, ColourMode::mono) << row.term;
    EXPECT_EQ(p.mono_bold, row.bold) << row.term;
    EXPECT_EQ(p.mono_reverse, row.reverse) << row.term;
    EXPECT_EQ(p.mono_blink, row.blink) << row.term;
  }
  // The cursor shapes stay the entry's.
  EXPECT_EQ(
      detect_profile(TerminfoEntry::load("xterm-256color"), nullptr, true, true).underline_cursor,
      "\x1b[4 q");
}

// The insert and overwrite cursors by terminal: DECSCUSR where the entry says so, inside tmux or
// screen and where the terminal is known to take it; cnorm and cvvis where those are all there is.
TEST(TerminalProfile, CursorShapesFollowTheTerminal) {
  using enum Multiplexer;
  struct Row {
    const char* term;
    Multiplexer multiplexer;
    std::string_view underline, block, default_shape;
  };
  const Row rows[] = {
      {"xterm-256color", none, "\x1b[4 q", "\x1b[2 q", "\x1b[2 q"},
      {"screen", none, "\x1b[34h\x1b[?25h", "\x1b[34l", "\x1b[34h\x1b[?25h"},
      {"screen", tmux, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"screen", screen, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"screen-256color", screen, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      // screen turns its cnorm and cvvis into the console's underline and block.
      {"screen.linux", screen, "\x1b[34h\x1b[?25h", "\x1b[34l", "\x1b[34h\x1b[?25h"},
      {"linux", none, "\x1b[?2c", "\x1b[?4c", "\x1b[?0c"},
      {"linux", tmux, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"linux", screen, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"no-such-terminal", screen, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      // No Ss in the entry, and cnorm and cvvis that differ only in blinking (mlterm: no cvvis).
      {"xterm-kitty", none, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"rxvt-unicode-256color", none, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"rxvt-unicode", none, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"mlterm", none, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"mlterm-256color", none, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
      {"vt220", none, "", "", ""},
  };
  for (const Row& row : rows) {
    const TerminalProfile p =
        detect_profile(TerminfoEntry::load(row.term), nullptr, true, false, row.multiplexer);
    const int m = static_cast<int>(row.multiplexer);
    EXPECT_EQ(p.underline_cursor, row.underline) << row.term << " " << m;
    EXPECT_EQ(p.block_cursor, row.block) << row.term << " " << m;
    EXPECT_EQ(p.default_cursor, row.default_shape) << row.term << " " << m;
  }
}

// On the PC the cursor takes the foreground colour of its cell: it is sent when that changes, in
// the form the terminal takes, and never to a terminal not known to take it.
TEST(TerminalProfile, CursorColoursFollowTheTerminal) {
  using enum Multiplexer;
  struct Row {
    const char* term;
    Multiplexer multiplexer;
    bool no_colour;
    std::string_view start, reset;  // the start of the colour (its end is BEL) and the reset
    std::string_view query = "";    // what asks the terminal's own colour, for its reset
  };
  constexpr std::string_view kOsc = "\x1b]12;", kOscReset = "\x1b]112\a";
  constexpr std::string_view kFg = "\x1b]10;", kFgQuery = "\x1b]10;?\a";
  const Row rows[] = {
      {"xterm-256color", none, false, kOsc, kOscReset},  // the entry's Cs and Cr
      {"tmux-256color", tmux, false, kOsc, kOscReset},
      {"screen", tmux, false, kOsc, kOscReset},       // tmux takes it whatever TERM says
      {"xterm-kitty", none, false, kOsc, kOscReset},  // known to take it without Cs
      {"konsole-256color", none, false, kOsc, kOscReset},
      {"gnome-256color", none, false, kOsc, kOscReset},
      {"foot", none, false, kOsc, kOscReset},  // known by its name even without an entry
      {"screen-256color", screen, false, "", ""},
      {"st-256color", none, false, "", ""},
      {"rxvt-unicode-256color", none, false, "", ""},  // takes the colour, not the reset
      // mlterm's cursor is its default foreground, told on asking and written back at the end.
      {"mlterm", none, false, kFg, "", kFgQuery},
      {"mlterm-256color", none, false, kFg, "", kFgQuery},
      {"mlterm", tmux, false, kOsc, kOscReset},
      {"mlterm", none, true, "", ""},
      {"linux", none, false, "", ""},
      {"vt220", none, false, "", ""},
      {"no-such-terminal", none, false, "", ""},
      {"xterm-256color", none, true, "", ""},  // NO_COLOR: no colours, the cursor's neither
  };
  for (const Row& row : rows) {
    const TerminalProfile p = detect_profile(TerminfoEntry::load(row.term), nullptr, true,
                                             row.no_colour, row.multiplexer);
    const int m = static_cast<int>(row.multiplexer);
    EXPECT_EQ(p.cursor_colour_start, row.start) << row.term << " " << m;
    EXPECT_EQ(p.cursor_colour_end, row.start.empty() ? "" : "\a") << row.term << " " << m;
    EXPECT_EQ(p.cursor_colour_reset, row.reset) << row.term << " " << m;
    EXPECT_EQ(p.cursor_colour_query, row.query) << row.term << " " << m;
    EXPECT_TRUE(reset_sequence(p).find(row.reset) != std::string::npos) << row.term << " " << m;
  }
}

}  // namespace
}  // namespace duelsort
