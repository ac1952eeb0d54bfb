// Drives the presenter with a seeded random run of screen changes and prints, for every frame,
// the bytes it sent and the screen they must leave on the terminal, for a terminal emulator to
// check (tests/e2e/test_presenter_cells.py).
//
// usage: presenter_drive TERM SEED FRAMES [colour|mono|truecolor] [ascii]
// One line per frame: the frame's bytes in hex, then the expected screen as 2000 code and
// attribute pairs in hex, then the cursor (row column shape, shape 0 hidden), then the terminal's
// size as the presenter was told it (0 0: not told).
// An even SEED marks the rows each frame changes, as the console does, and some it leaves as
// they were (a text written again); an odd one leaves the screen unmarked, compared whole.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "host/terminal/presenter.hpp"
#include "host/terminal/terminal_profile.hpp"
#include "host/text/cp437.hpp"

namespace {

using namespace duelsort;

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

class Run {
 public:
  explicit Run(unsigned seed) : random_(seed) {}

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  // Few attributes, so that blanks of the same look and equal colours come up often.
  std::uint8_t attribute() {
    static constexpr int kForegrounds[] = {
        kLightGrey,         kWhite, kBlack, kBlue, kYellow, kLightGrey + kBlinking,
        kWhite + kBlinking, kRed};
    static constexpr int kBackgrounds[] = {kBlack, kBlack, kBlue, kRed, kLightGrey, kCyan};
    const int fg = chance(15) ? pick(0, 31) : kForegrounds[pick(0, 7)];
    const int bg = chance(15) ? pick(0, 7) : kBackgrounds[pick(0, 5)];
    return pc_attribute(fg, bg);
  }

  std::uint8_t code() {
    switch (pick(0, 9)) {
      case 0:
      case 1:
        return ' ';
      case 2:
        return 0;
      case 3:
        return static_cast<std::uint8_t>(pick(1, 31));  // the glyphs of control codes
      case 4:
        return static_cast<std::uint8_t>(pick(127, 255));
      default:
        return static_cast<std::uint8_t>(pick(33, 126));
    }
  }

  void change(ScreenState& s) {
    const int row = pick(1, kScreenRows);
    const int column = pick(1, kScreenColumns);
    const std::uint8_t a = attribute();
    switch (pick(0, 9)) {
      case 0:  // a text, as a print writes it, wrapping at the row's end
      case 1:
      case 2: {
        const int length = pick(1, 30);
        for (int i = 0, r = row, c = column; i < length && r <= kScreenRows; ++i) {
          s.cell(r, c) = Cell{code(), a};
          if (++c > kScreenColumns) {
            c = 1;
            ++r;
          }
        }
        break;
      }
      case 3:  // the rest of a row blanked, as when a shorter item replaces a longer one
      case 4: {
        const int end = chance(50) ? kScreenColumns : pick(column, kScreenColumns);
        for (int c = column; c <= end; ++c)
          s.cell(row, c) = Cell{chance(90) ? std::uint8_t{' '} : std::uint8_t{0}, a};
        break;
      }
      case 5:  // blanks of another foreground over the background they have
        for (int c = column; c <= kScreenColumns && c < column + 20; ++c) {
          Cell& cell = s.cell(row, c);
          cell.attribute = static_cast<std::uint8_t>((cell.attribute & 0x70) | (a & 0x8F));
          if (chance(70)) cell.code = ' ';
        }
        break;
      case 6:  // a box of one colour
        for (int r = row; r <= std::min(kScreenRows, row + 4); ++r) {
          for (int c = column; c <= std::min(kScreenColumns, column + 15); ++c) {
            s.cell(r, c) = Cell{' ', a};
          }
        }
        break;
      case 7:  // the whole screen cleared
        if (chance(30)) {
          for (Cell& cell : s.cells) cell = Cell{' ', a};
        }
        break;
      case 8:  // the corners, where wraps and scrolls happen
        s.cell(kScreenRows, kScreenColumns) = Cell{code(), a};
        if (chance(50)) s.cell(row, kScreenColumns) = Cell{code(), a};
        break;
      default:  // a colour change only
        s.cell(row, column).attribute = a;
        break;
    }
  }

  // Marks the rows that differ from `before`, and now and then one that does not.
  void mark_rows(ScreenState& s, const ScreenCells& before) {
    for (int r = 1; r <= kScreenRows; ++r) {
      const size_t at = static_cast<size_t>(r - 1) * kScreenColumns;
      const bool differs = !std::equal(before.begin() + at, before.begin() + at + kScreenColumns,
                                       s.cells.begin() + at);
      if (differs || chance(5)) s.mark_row(r);
    }
    ++s.generation;
  }

  void move_cursor(ScreenState& s) {
    if (chance(40)) {
      s.row = pick(1, kScreenRows);
      s.column = chance(15) ? kScreenColumns + 1 : pick(1, kScreenColumns);
    }
    if (chance(30)) s.cursor = static_cast<CursorShape>(pick(0, 2));
  }

 private:
  std::mt19937 random_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: presenter_drive TERM SEED FRAMES [colour|mono|truecolor] [ascii]\n");
    return 2;
  }
  const std::string mode = argc > 4 ? argv[4] : "colour";
  const bool utf8 = !(argc > 5 && std::string(argv[5]) == "ascii");
  const char* colorterm = mode == "truecolor" ? "truecolor" : nullptr;
  const TerminalProfile profile =
      detect_profile(TerminfoEntry::load(argv[1]), colorterm, utf8, mode == "mono");
  Run run(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
  const int frames = std::atoi(argv[3]);

  // The profile, then the glyph of every code.
  std::printf("%d %d %d %d %d %d %d %d\n", static_cast<int>(profile.colours), profile.utf8,
              profile.back_colour_erase, profile.erase_characters, profile.erase_line,
              profile.mono_bold, profile.mono_reverse, profile.mono_blink);
  for (int code = 0; code < 256; ++code) {
    std::string glyph;
    append_glyph(glyph, static_cast<std::uint8_t>(code), profile.utf8);
    std::printf("%s%c", hex(glyph).c_str(), code == 255 ? '\n' : ' ');
  }

  ScreenState screen;
  screen.rows_marked = std::strtoul(argv[2], nullptr, 10) % 2 == 0;
  SentScreen sent;
  std::optional<TerminalSize> size = TerminalSize{kScreenRows, kScreenColumns};
  for (int frame = 0; frame < frames; ++frame) {
    std::string before;
    if (frame > 0) {
      const int changes = run.chance(10) ? run.pick(20, 60) : run.pick(0, 4);
      const ScreenCells unchanged = screen.cells;
      for (int i = 0; i < changes; ++i) run.change(screen);
      if (screen.rows_marked) run.mark_rows(screen, unchanged);
      run.move_cursor(screen);
      if (run.chance(3)) {  // a stop and a return: the terminal is given back and taken again
        park_cursor(screen, sent, before);
        before += reset_sequence(profile) + profile.keypad_on;
        sent.valid = false;
        sent.cursor = -1;
        sent.notice.reset();
      }
      if (run.chance(3)) sent.valid = false;  // a resize, to a size large enough
      if (run.chance(3)) {                    // a terminal too small, then large enough again
        size = TerminalSize{run.pick(10, 24), run.pick(40, 100)};
      } else if (size && (size->rows < kScreenRows || size->columns < kScreenColumns)) {
        size = TerminalSize{kScreenRows, kScreenColumns};
        sent.valid = false;  // a resize redraws the whole screen
      }
    }
    std::string out = std::move(before);
    render_frame(screen, profile, size, sent, out);
    std::string cells;
    for (const Cell& cell : screen.cells) {
      cells += static_cast<char>(cell.code);
      cells += static_cast<char>(cell.attribute);
    }
    std::printf("%s %s %d %d %d %d %d\n", hex(out).c_str(), hex(cells).c_str(), screen.row,
                screen.column, static_cast<int>(screen.cursor), size->rows, size->columns);
  }
  return 0;
}
