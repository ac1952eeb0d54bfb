#include "host/terminal/terminal_profile.hpp"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <string_view>

#include "host/terminal/terminal.hpp"

namespace duelsort {

bool locale_is_utf8() {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous ? previous : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    std::string codeset = nl_langinfo(CODESET);
    std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    utf8 = codeset == "utf-8" || codeset == "utf8";
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

namespace {

// tmux sends DECSCUSR on as the outer terminal's entry says. screen sends it on as it stands to
// most terminals, but its entry for the Linux console (screen.linux, which it chooses there) is
// better served by its cnorm and cvvis, which screen turns into the console's underline and block.
bool passes_decscusr(Multiplexer multiplexer, std::string_view term) {
  return multiplexer == Multiplexer::tmux ||
         (multiplexer == Multiplexer::screen && !term.starts_with("screen.linux"));
}

void use_decscusr(TerminalProfile& p) {
  p.underline_cursor = "\x1b[4 q";
  p.block_cursor = "\x1b[2 q";
  p.default_cursor = "\x1b[0 q";
}

// Terminals that take DECSCUSR although their entries have no Ss (their cnorm and cvvis differ
// only in blinking, or mlterm's has no cvvis): entries named so, or starting so.
bool takes_decscusr(std::string_view term) {
  constexpr std::array<std::string_view, 3> kTerminals{"rxvt-unicode", "xterm-kitty", "mlterm"};
  return std::any_of(kTerminals.begin(), kTerminals.end(),
                     [term](std::string_view t) { return term.starts_with(t); });
}

// The insert and overwrite cursors: DECSCUSR where the entry has Ss, inside tmux or screen and
// where the terminal is known to take it; else cnorm and cvvis where the entry has both (screen).
// The Linux console's are set apart.
void read_cursor_shapes(TerminalProfile& p, const TerminfoEntry& entry, Multiplexer multiplexer) {
  const std::string_view term = entry.name();
  if (!entry.string("Ss").empty()) {
    p.underline_cursor = entry.with_parameter("Ss", 4);
    p.block_cursor = entry.with_parameter("Ss", 2);
    const std::string reset_shape = entry.string("Se");
    p.default_cursor = reset_shape.empty() ? "\x1b[0 q" : reset_shape;
  } else if (passes_decscusr(multiplexer, term) || takes_decscusr(term)) {
    use_decscusr(p);
  } else {
    const std::string normal = entry.string("cnorm");
    const std::string very_visible = entry.string("cvvis");
    if (!normal.empty() && !very_visible.empty()) {
      p.underline_cursor = p.default_cursor = normal;
      p.block_cursor = very_visible;
    }
  }
}

void use_osc_cursor_colour(TerminalProfile& p) {
  p.cursor_colour_start = "\x1b]12;";
  p.cursor_colour_end = "\a";
  p.cursor_colour_reset = "\x1b]112\a";
}

// mlterm takes neither OSC 12 nor OSC 112: its underline cursor is drawn in its default
// foreground (OSC 10), which every cell of the program's screen overrides. That colour has no
// reset, but mlterm tells it (OSC 10 ; ?), and the end writes back what it told.
void use_default_foreground_for_cursor(TerminalProfile& p) {
  p.cursor_colour_start = "\x1b]10;";
  p.cursor_colour_end = "\a";
  p.cursor_colour_reset = "";  // until mlterm has told its own
  p.cursor_colour_query = "\x1b]10;?\a";
}

// Terminals that take OSC 12 (the cursor's colour) and OSC 112 (their own again) although their
// entries may not list Cs and Cr: entries named so, or starting so (VTE's are vte and gnome).
// Not rxvt-unicode, which takes the colour but has no reset and tells no colour of its own, so
// that its cursor would keep the program's colour after the end.
bool takes_osc_cursor_colour(std::string_view term) {
  constexpr std::array<std::string_view, 6> kTerminals{"vte",         "gnome",     "konsole",
                                                       "xterm-kitty", "alacritty", "foot"};
  return std::any_of(kTerminals.begin(), kTerminals.end(),
                     [term](std::string_view t) { return term.starts_with(t); });
}

// The entry's Cs and Cr, where Cs takes its colour as a plain string parameter (%p1%s) and
// nothing else: the colour text then goes where the parameter stands.
void read_cursor_colour(TerminalProfile& p, const TerminfoEntry& entry) {
  const std::string set = entry.string("Cs");
  const std::string reset = entry.string("Cr");
  constexpr std::string_view kParameter = "%p1%s";
  const size_t at = set.find(kParameter);
  if (reset.empty() || at == std::string::npos) return;
  const std::string end = set.substr(at + kParameter.size());
  if (set.substr(0, at).find('%') != std::string::npos || end.find('%') != std::string::npos) {
    return;
  }
  p.cursor_colour_start = set.substr(0, at);
  p.cursor_colour_end = end;
  p.cursor_colour_reset = reset;
}

// What the terminfo entry says, where there is one.
void read_entry(TerminalProfile& p, const TerminfoEntry& entry, bool no_colour,
                Multiplexer multiplexer) {
  // An entry without colours (vt220 and its kind), or a user who wants none, gets bold, blink
  // and reverse video only, as far as the entry has them.
  if (no_colour || entry.number("colors") < 8) {
    p.colours = ColourMode::mono;
    p.mono_bold = !entry.string("bold").empty();
    p.mono_reverse = !entry.string("rev").empty();
    p.mono_blink = !entry.string("blink").empty();
  }
  read_cursor_shapes(p, entry, multiplexer);
  if (p.colours != ColourMode::mono) read_cursor_colour(p, entry);
  p.erase_characters = entry.string("ech") == "\x1b[%p1%dX";
  p.erase_line = entry.string("el") == "\x1b[K";
  p.back_colour_erase = entry.flag("bce");
  // Only a mode that can be turned off again is turned on.
  if (const std::string off = entry.string("rmkx"); !off.empty()) {
    p.keypad_on = entry.string("smkx");
    p.keypad_off = p.keypad_on.empty() ? "" : off;
  }
}

}  // namespace

TerminalProfile detect_profile(const TerminfoEntry& entry, const char* colorterm, bool utf8,
                               bool no_colour, Multiplexer multiplexer) {
  TerminalProfile p;
  p.utf8 = utf8;
  if (no_colour) p.colours = ColourMode::mono;
  const std::string_view name = entry.name();
  if (entry.found()) read_entry(p, entry, no_colour, multiplexer);
  if (!entry.found() && passes_decscusr(multiplexer, name)) use_decscusr(p);
  // On the PC the cursor takes the colour of the cell it stands on: told where the terminal is
  // known to take it, never where it is not (an unknown escape string may show as text).
  if (p.colours != ColourMode::mono && p.cursor_colour_start.empty() &&
      (multiplexer == Multiplexer::tmux || takes_osc_cursor_colour(name))) {
    use_osc_cursor_colour(p);
  }
  if (p.colours != ColourMode::mono && p.cursor_colour_start.empty() &&
      multiplexer == Multiplexer::none && name.starts_with("mlterm")) {
    use_default_foreground_for_cursor(p);
  }
  if (is_linux_console(name) && multiplexer == Multiplexer::none) {
    p.underline_cursor = "\x1b[?2c";
    p.block_cursor = "\x1b[?4c";
    p.default_cursor = "\x1b[?0c";
    p.cursor_colour_start = p.cursor_colour_end = p.cursor_colour_reset = "";
    p.cursor_colour_query = "";
  }
  // Inside screen, COLORTERM is the outer terminal's: screen itself drops 24-bit colours.
  const std::string_view depth = colorterm && multiplexer != Multiplexer::screen ? colorterm : "";
  if (p.colours != ColourMode::mono && (depth == "truecolor" || depth == "24bit")) {
    p.colours = ColourMode::truecolor;
  }
  return p;
}

}  // namespace duelsort
