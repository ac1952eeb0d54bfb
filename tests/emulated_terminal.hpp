// An 80x25 terminal that takes the presenter's frames, for the tests about what a frame costs:
// they check what the terminal shows and how many bytes it took, not which of the equally good
// ways the bytes chose. It is strict where terminals differ: an entry without bce erases to the
// default colours, an erase never reverses, nothing may lean on a pending wrap after column 80,
// and any sequence the presenter does not make fails the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/terminal/screen.hpp"
#include "host/terminal/terminal_profile.hpp"
#include "host/text/cp437.hpp"

namespace duelsort {

// Usage is to feed it each frame and then ask shows() whether the result matches the screen the
// frame was made from. Cells, cursor and colours carry over from one feed to the next, so a frame
// that sends only differences is judged on top of the earlier ones. A forbidden or unknown
// sequence is reported as a test failure at the cursor's position, and reading goes on.
class EmulatedTerminal {
 public:
  explicit EmulatedTerminal(TerminalProfile profile) : p_(std::move(profile)) {}

  // The bytes must end on a whole sequence: nothing half read is kept for the next call, and a
  // control sequence cut off at the end is a failure.
  void feed(std::string_view bytes);
  // Whether the terminal shows `screen` as the profile draws it: every cell's glyph and look,
  // and a shown cursor's cell and shape.
  ::testing::AssertionResult shows(const ScreenState& screen) const;

 private:
  struct Look {
    int fg = -1;  // ANSI 0-15; -1: the terminal's default
    int bg = -1;
    bool bold = false, blink = false, reverse = false;
  };
  // A cell that is not yet known matches nothing, not even a blank, so the first frame has to
  // write or erase the whole screen.
  struct TermCell {
    bool known = false;  // written or erased since the test began
    std::string glyph;
    Look look;
  };

  // Rows and columns count from 1 and are not checked here: (1, 1) is index 0, (2, 1) is 80 and
  // (25, 80) is 1999.
  TermCell& at(int row, int column) {
    return cells_[static_cast<size_t>((row - 1) * kScreenColumns + column - 1)];
  }
  const TermCell& at(int row, int column) const {
    return cells_[static_cast<size_t>((row - 1) * kScreenColumns + column - 1)];
  }
  void fail(std::string_view why) const {
    ADD_FAILURE() << why << " at " << row_ << "," << column_;
  }
  bool shape_sequence(std::string_view bytes, size_t& i);
  bool colour_sequence(std::string_view bytes, size_t& i);
  void control_sequence(std::string_view bytes, size_t& i);
  void csi(char mark, const std::vector<int>& params, char final);
  void sgr(const std::vector<int>& params);
  void put(std::string glyph);
  void erase(int row, int first, int last);
  void move_by(int rows, int columns);
  ::testing::AssertionResult cell_shows(int row, int column, Cell cell) const;

  TerminalProfile p_;
  std::array<TermCell, kScreenCells> cells_{};
  int row_ = 1, column_ = 1;
  // Set when a glyph fills column 80, while column_ stays at 80. An absolute move or a restore
  // clears it; writing, erasing, saving or moving relatively before that is a failure.
  bool wrap_pending_ = false;
  Look now_;
  int saved_row_ = 1, saved_column_ = 1;
  Look saved_look_;
  bool visible_ = true;
  int shape_ = -1;             // a CursorShape; -1: the terminal's default
  std::string cursor_colour_;  // as it was set ("#rrggbb"); empty: the terminal's default
};

inline void EmulatedTerminal::feed(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == 0x1B) {
      // The profile's own strings are tried first, because they may be made of sequences that the
      // general parser would reject.
      if (!shape_sequence(bytes, i) && !colour_sequence(bytes, i)) control_sequence(bytes, i);
    } else if (byte == '\a') {
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      fail("control byte " + std::to_string(byte));
      ++i;
    } else {
      size_t length = 1;
      if (byte >= 0x80) {
        if (!p_.utf8) fail("a byte past ASCII on a terminal without UTF-8");
        // The lead byte gives the length of a UTF-8 character, so that all its bytes go into one
        // cell: 0xE2 starts three bytes, 0xC3 two.
        length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      }
      put(std::string(bytes.substr(i, length)));
      i += length;
    }
  }
}

// The profile's cursor shapes are whole strings, whatever sequences they are made of.
inline bool EmulatedTerminal::shape_sequence(std::string_view bytes, size_t& i) {
  const struct {
    const std::string& sequence;
    int shape;
  } shapes[] = {{p_.underline_cursor, static_cast<int>(CursorShape::underline)},
                {p_.block_cursor, static_cast<int>(CursorShape::block)},
                {p_.default_cursor, -1}};
  for (const auto& s : shapes) {
    // An empty string would match anywhere without moving i on, and feed() would never finish.
    if (s.sequence.empty() || !bytes.substr(i).starts_with(s.sequence)) continue;
    shape_ = s.shape;
    // A shape string is consumed whole, so csi() never sees a show-cursor sequence inside it; the
    // effect has to be applied here.
    if (s.sequence.find("\x1b[?25h") != std::string::npos) visible_ = true;
    i += s.sequence.size();
    return true;
  }
  return false;
}

// The profile's cursor colour: its start, a colour and its end; or its reset.
inline bool EmulatedTerminal::colour_sequence(std::string_view bytes, size_t& i) {
  const std::string_view rest = bytes.substr(i);
  if (!p_.cursor_colour_reset.empty() && rest.starts_with(p_.cursor_colour_reset)) {
    cursor_colour_.clear();
    i += p_.cursor_colour_reset.size();
    return true;
  }
  if (p_.cursor_colour_start.empty() || !rest.starts_with(p_.cursor_colour_start)) return false;
  const size_t from = p_.cursor_colour_start.size();
  const size_t end = rest.find(p_.cursor_colour_end, from);
  if (end == std::string_view::npos) {
    fail("a cursor colour cut short");
    // Taking the rest of the input as read ends the loop in feed() after one failure, instead of
    // drawing the colour's text as glyphs.
    i = bytes.size();
    return true;
  }
  cursor_colour_ = std::string(rest.substr(from, end - from));
  // Both offsets count from the start of `rest`: with a start of 5 bytes and the colour "#aa0000",
  // the end is found at 12, and i moves by 12 plus the length of the end string.
  i += end + p_.cursor_colour_end.size();
  return true;
}

inline void EmulatedTerminal::control_sequence(std::string_view bytes, size_t& i) {
  const char kind = i + 1 < bytes.size() ? bytes[i + 1] : '\0';
  if (kind == '7' || kind == '8') {  // DECSC, DECRC: the cursor and the colours
    if (kind == '7') {
      if (wrap_pending_) fail("a save on a pending wrap");
      // The pending wrap is not part of what is saved, which is why a save during one is refused
      // and a restore clears the flag.
      saved_row_ = row_, saved_column_ = column_, saved_look_ = now_;
    } else {
      row_ = saved_row_, column_ = saved_column_, now_ = saved_look_, wrap_pending_ = false;
    }
    i += 2;
    return;
  }
  if (kind != '[') {
    fail("escape sequence ESC " + std::string(1, kind));
    i += 2;
    return;
  }
  i += 2;
  char mark = '\0';
  if (i < bytes.size() && bytes[i] == '?') mark = bytes[i++];
  // Parameters are built digit by digit, and each semicolon opens a new one at 0: "12;40" gives 12
  // and 40, ";5" gives 0 and 5.
  std::vector<int> params{0};
  bool any = false;
  for (; i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'); ++i) {
    any = true;
    if (bytes[i] == ';') {
      params.push_back(0);
    } else {
      params.back() = params.back() * 10 + (bytes[i] - '0');
    }
  }
  // An empty list lets csi() tell a sequence without parameters from one that spells out 0.
  if (!any) params.clear();
  if (i >= bytes.size()) return fail("a control sequence cut short");
  csi(mark, params, bytes[i++]);
}

inline void EmulatedTerminal::csi(char mark, const std::vector<int>& params, char final) {
  // A count or row that is missing or 0 means 1, so ESC [ C moves one column.
  const int first = params.empty() || params[0] == 0 ? 1 : params[0];
  if (mark == '?') {
    if (params.size() == 1 && params[0] == 25 && (final == 'h' || final == 'l')) {
      visible_ = final == 'h';
    } else {
      fail("private sequence " + std::string(1, final));
    }
    return;
  }
  switch (final) {
    case 'H': {
      const int column = params.size() > 1 && params[1] > 0 ? params[1] : 1;
      if (first > kScreenRows || column > kScreenColumns) fail("a move off the screen");
      row_ = first, column_ = column, wrap_pending_ = false;
      return;
    }
    case 'A':
      return move_by(-first, 0);
    case 'B':
      return move_by(first, 0);
    case 'C':
      return move_by(0, first);
    case 'D':
      return move_by(0, -first);
    case 'K':
      if (!params.empty() && params[0] != 0) return fail("EL other than to the line's end");
      if (wrap_pending_) fail("an erase on a pending wrap");
      return erase(row_, column_, kScreenColumns);
    case 'X':
      if (wrap_pending_) fail("an erase on a pending wrap");
      // The erase stops at the end of the row: a count of 5 from column 78 covers 78 to 80. Like
      // the other erases, it leaves the cursor where it is.
      return erase(row_, column_, std::min(kScreenColumns, column_ + first - 1));
    case 'J':
      // The 2 has to be written out, since without a parameter the sequence erases only from the
      // cursor on.
      if (params.size() != 1 || params[0] != 2) return fail("ED other than the whole screen");
      for (int r = 1; r <= kScreenRows; ++r) erase(r, 1, kScreenColumns);
      return;
    case 'm':
      return sgr(params.empty() ? std::vector<int>{0} : params);
    default:
      fail("control sequence " + std::string(1, final));
  }
}

inline void EmulatedTerminal::sgr(const std::vector<int>& params) {
  // Numbers take effect from left to right, so 0;1;34 clears everything and then sets bold and
  // blue.
  for (const int n : params) {
    if (n == 0) {
      now_ = Look{};
    } else if (n == 1 || n == 22) {
      now_.bold = n == 1;
    } else if (n == 5 || n == 25) {
      now_.blink = n == 5;
    } else if (n == 7 || n == 27) {
      now_.reverse = n == 7;
    } else if (n >= 30 && n <= 37) {
      now_.fg = n - 30;
    } else if (n >= 90 && n <= 97) {
      // The bright colours follow the eight plain ones: 94 becomes 12.
      now_.fg = n - 90 + 8;
    } else if (n >= 40 && n <= 47) {
      now_.bg = n - 40;
    } else {
      // Stopping at the first unknown number keeps the rest of an extended colour such as 38;5;1
      // from being read as blink and bold.
      return fail("SGR " + std::to_string(n) + " is not emulated");
    }
  }
}

inline void EmulatedTerminal::put(std::string glyph) {
  if (wrap_pending_) fail("a character on a pending wrap");
  at(row_, column_) = TermCell{true, std::move(glyph), now_};
  if (column_ == kScreenColumns) {
    wrap_pending_ = true;
  } else {
    ++column_;
  }
}

inline void EmulatedTerminal::erase(int row, int first, int last) {
  // The blank starts from the default look, so bold, blink and reverse never reach an erased cell;
  // the current background does only where the profile has bce.
  Look blank;
  if (p_.back_colour_erase) blank.bg = now_.bg;
  for (int c = first; c <= last; ++c) at(row, c) = TermCell{true, " ", blank};
}

inline void EmulatedTerminal::move_by(int rows, int columns) {
  if (wrap_pending_) fail("a relative move from a pending wrap");
  row_ += rows, column_ += columns;
  // Real terminals stop a relative move at the edge; here overshooting is a failure, so a frame
  // cannot rely on that.
  if (row_ < 1 || row_ > kScreenRows || column_ < 1 || column_ > kScreenColumns) {
    fail("a move off the screen");
  }
}

inline ::testing::AssertionResult EmulatedTerminal::cell_shows(int row, int column,
                                                               Cell cell) const {
  // PC colours put blue in bit 0 and red in bit 2; ANSI the other way round.
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Attribute 0x1E splits into foreground 14 and background 1. In 16 colours that becomes 8 +
  // kAnsi[6] = 11 and kAnsi[1] = 4.
  const int fg = cell.attribute & 0x0F, bg = (cell.attribute >> 4) & 0x07;
  const bool blink = (cell.attribute & kBlinkBit) != 0;
  const bool blank = cell.code == ' ' || cell.code == 0;
  Look want;
  if (p_.colours == ColourMode::mono) {
    // Without colours any background but black can only show as reverse video, and the wanted
    // colours stay at the default.
    want.reverse = p_.mono_reverse && bg != 0;
    want.bold = !blank && p_.mono_bold && fg >= 8;
    want.blink = !blank && p_.mono_blink && blink;
  } else if (p_.colours == ColourMode::ansi16) {
    want.fg = (fg >= 8 ? 8 : 0) + kAnsi[fg & 7];
    want.bg = kAnsi[bg];
    want.blink = blink;
  } else {
    return ::testing::AssertionFailure() << "true colours are not emulated";
  }
  std::string glyph;
  append_glyph(glyph, cell.code, p_.utf8);
  const TermCell& t = at(row, column);
  Look got = t.look;
  // Foreground, bold and blink cannot be seen on a blank, so they are made equal before the
  // comparison, and the presenter may write blanks in whichever of these looks is cheapest.
  if (blank) {  // a blank shows its background and reverse video only
    got.fg = want.fg;
    got.bold = got.blink = false;
    want.blink = false;
  }
  const bool same = got.fg == want.fg && got.bg == want.bg && got.bold == want.bold &&
                    got.blink == want.blink && got.reverse == want.reverse;
  if (t.known && t.glyph == glyph && same) return ::testing::AssertionSuccess();
  // The message gives the look as the terminal holds it, not the copy adjusted for blanks.
  return ::testing::AssertionFailure()
         << "cell " << row << "," << column << " shows \"" << (t.known ? t.glyph : "?") << "\" fg "
         << t.look.fg << " bg " << t.look.bg << (t.look.bold ? " bold" : "")
         << (t.look.blink ? " blink" : "") << (t.look.reverse ? " reverse" : "") << "; wanted \""
         << glyph << "\" fg " << want.fg << " bg " << want.bg << (want.bold ? " bold" : "")
         << (want.blink ? " blink" : "") << (want.reverse ? " reverse" : "");
}

inline ::testing::AssertionResult EmulatedTerminal::shows(const ScreenState& screen) const {
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      if (auto result = cell_shows(r, c, screen.cell(r, c)); !result) return result;
    }
  }
  const bool shown = screen.cursor != CursorShape::hidden;
  if (visible_ != shown) {
    return ::testing::AssertionFailure() << "the cursor is " << (visible_ ? "shown" : "hidden");
  }
  // The place, shape and colour of a hidden cursor are left unchecked, since nobody can see them.
  if (!shown) return ::testing::AssertionSuccess();
  // While a wrap waits, the console's column is 81, but the terminal's cursor still stands in
  // column 80.
  const int column = std::min(screen.column, kScreenColumns);
  if (row_ != screen.row || column_ != column || shape_ != static_cast<int>(screen.cursor)) {
    return ::testing::AssertionFailure()
           << "the cursor is at " << row_ << "," << column_ << " in shape " << shape_ << "; wanted "
           << screen.row << "," << column << " in shape " << static_cast<int>(screen.cursor);
  }
  // Where the terminal takes it, the cursor is in the VGA colour of its cell's foreground.
  constexpr const char* kVga[16] = {
      "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
      "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
  // Attribute 0x1E asks for entry 14, "#ffff55". A profile without a colour sequence expects that
  // no colour was ever set.
  const std::string want =
      p_.cursor_colour_start.empty() ? "" : kVga[screen.cell(screen.row, column).attribute & 0x0F];
  if (cursor_colour_ != want) {
    return ::testing::AssertionFailure()
           << "the cursor's colour is \"" << cursor_colour_ << "\"; wanted \"" << want << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace duelsort
