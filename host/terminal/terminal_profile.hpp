// What the terminal can show, read once at start-up from its terminfo entry, the environment and
// the locale: the presenter writes every frame for it.
#pragma once

#include <string>

#include "host/terminal/terminfo_entry.hpp"

namespace duelsort {

enum class ColourMode {
  ansi16,     // SGR 30-37, 90-97 and 40-47
  truecolor,  // the exact VGA palette through 38;2 and 48;2
  mono,       // a terminal without colours: bold, blink and reverse video only
};

// What the terminal can show, read once from its terminfo entry and the environment.
struct TerminalProfile {
  bool utf8 = true;  // glyphs as UTF-8, else as ASCII look-alikes
  ColourMode colours = ColourMode::ansi16;
  bool mono_bold = true;  // mono only: the entry's bold, reverse and blink
  bool mono_reverse = true;
  bool mono_blink = true;
  std::string underline_cursor;  // empty: the terminal's cursor shape cannot be set
  std::string block_cursor;
  std::string default_cursor;
  // The cursor's colour: cursor_colour_start, a colour as "#rrggbb", cursor_colour_end (the
  // entry's Cs, or OSC 12 where the terminal is known to take it); cursor_colour_reset gives the
  // terminal's own back. An empty start or reset: the colour is left alone.
  std::string cursor_colour_start;
  std::string cursor_colour_end;
  std::string cursor_colour_reset;
  // A terminal whose cursor has no colour of its own to give back (mlterm draws it in its default
  // foreground) is asked that colour with this; its answer makes the reset (Presenter).
  std::string cursor_colour_query;
  bool erase_characters = false;  // ECH (CSI n X) and EL (CSI K), with bce where there are
  bool erase_line = false;        // colours: erased cells take the background in force
  bool back_colour_erase = false;
  std::string keypad_on;   // smkx and rmkx: the keypad's application mode, whose keys terminfo
  std::string keypad_off;  // describes, for the run
};

// The terminal multiplexer the program runs in, if any: tmux ($TMUX set) or GNU screen ($STY set).
// Both pass DECSCUSR on to the terminal they run in, whatever `term` says; screen has no 24-bit
// colours, whatever `colorterm` (the outer terminal's) says. tmux takes the cursor's colour
// (OSC 12) whatever `term` says.
enum class Multiplexer { none, tmux, screen };

// `entry` is $TERM's (its name is $TERM's, found or not) and `colorterm` is $COLORTERM (may be
// null). `no_colour` (NO_COLOR set and not empty) asks for the rendition of a terminal without
// colours.
TerminalProfile detect_profile(const TerminfoEntry& entry, const char* colorterm, bool utf8,
                               bool no_colour, Multiplexer multiplexer = Multiplexer::none);
bool locale_is_utf8();  // the user's LC_CTYPE; the program's own locale is left alone

}  // namespace duelsort
