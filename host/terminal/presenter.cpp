#include "host/terminal/presenter.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "host/process/signals.hpp"
#include "host/text/cp437.hpp"

namespace duelsort {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClear = "\x1b[H\x1b[2J";
constexpr int kScreenAttribute =
    pc_attribute(kLightGrey, kBlack);  // what the terminal is cleared to

struct Rgb {
  int r, g, b;
};

// The VGA text palette.
constexpr std::array<Rgb, 16> kVgaPalette = [] {
  std::array<Rgb, 16> palette{};
  palette[kBlack] = {0x00, 0x00, 0x00};
  palette[kBlue] = {0x00, 0x00, 0xAA};
  palette[kGreen] = {0x00, 0xAA, 0x00};
  palette[kCyan] = {0x00, 0xAA, 0xAA};
  palette[kRed] = {0xAA, 0x00, 0x00};
  palette[kMagenta] = {0xAA, 0x00, 0xAA};
  palette[kBrown] = {0xAA, 0x55, 0x00};
  palette[kLightGrey] = {0xAA, 0xAA, 0xAA};
  palette[kDarkGrey] = {0x55, 0x55, 0x55};
  palette[kLightBlue] = {0x55, 0x55, 0xFF};
  palette[kLightGreen] = {0x55, 0xFF, 0x55};
  palette[kLightCyan] = {0x55, 0xFF, 0xFF};
  palette[kLightRed] = {0xFF, 0x55, 0x55};
  palette[kLightMagenta] = {0xFF, 0x55, 0xFF};
  palette[kYellow] = {0xFF, 0xFF, 0x55};
  palette[kWhite] = {0xFF, 0xFF, 0xFF};
  return palette;
}();

int foreground_of(int attribute) {
  return attribute & 0x0F;
}
int background_of(int attribute) {
  return (attribute >> 4) & 0x07;
}
bool blinks(int attribute) {
  return (attribute & kBlinkBit) != 0;
}

// PC colours put blue in bit 0 and red in bit 2; ANSI the other way round.
int ansi_colour(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

// A frame is written straight into its buffer: a number, a control sequence, a move.
void append_number(std::string& out, int n) {
  char digits[12];
  const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), n);
  out.append(std::begin(digits), end.ptr);
}

size_t decimal_digits(int n) {
  size_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

void append_rgb(std::string& out, int selector, Rgb c) {
  append_number(out, selector);
  out += ";2;";
  append_number(out, c.r);
  out += ';';
  append_number(out, c.g);
  out += ';';
  append_number(out, c.b);
}

void append_foreground(std::string& out, const TerminalProfile& p, int fg) {
  if (p.colours == ColourMode::truecolor) {
    return append_rgb(out, 38, kVgaPalette[static_cast<size_t>(fg)]);
  }
  append_number(out, fg < 8 ? 30 + ansi_colour(fg) : 90 + ansi_colour(fg - 8));
}

void append_background(std::string& out, const TerminalProfile& p, int bg) {
  if (p.colours == ColourMode::truecolor) {
    return append_rgb(out, 48, kVgaPalette[static_cast<size_t>(bg)]);
  }
  append_number(out, 40 + ansi_colour(bg));
}

// Without colours: bright text is bold and a coloured background is reverse video, so the
// highlighted fields still stand out.
int mono_key(const TerminalProfile& p, int attribute) {
  return (p.mono_bold && foreground_of(attribute) >= 8 ? 1 : 0) |
         (p.mono_blink && blinks(attribute) ? 2 : 0) |
         (p.mono_reverse && background_of(attribute) != 0 ? 4 : 0);
}

bool is_blank(std::uint8_t code) {
  return code == ' ' || code == 0;
}

// All that a blank shows of its attribute: the background, and without colours whether it is
// reversed. Its foreground, bold and blink cannot be seen.
int blank_look(const TerminalProfile& p, int attribute) {
  if (p.colours == ColourMode::mono) return mono_key(p, attribute) & 4;
  return background_of(attribute);
}

bool looks_the_same(const TerminalProfile& p, Cell a, Cell b) {
  return a == b || (is_blank(a.code) && is_blank(b.code) &&
                    blank_look(p, a.attribute) == blank_look(p, b.attribute));
}

// Whether `cell` can be written with the colours in force (`attribute`, -1: not known).
bool colours_fit(const TerminalProfile& p, int attribute, Cell cell) {
  if (attribute == cell.attribute) return true;
  return attribute >= 0 && is_blank(cell.code) &&
         blank_look(p, attribute) == blank_look(p, cell.attribute);
}

// The attribute to put in force for `cell`: a blank keeps the foreground and blink in force.
int attribute_for(const TerminalProfile& p, int in_force, Cell cell) {
  if (!is_blank(cell.code) || in_force < 0 || p.colours == ColourMode::mono) return cell.attribute;
  constexpr int kBackgroundBits = 0x70;
  return (in_force & ~kBackgroundBits) | (cell.attribute & kBackgroundBits);
}

void append_mono_sgr(std::string& out, const TerminalProfile& p, int from, int to) {
  const int key = mono_key(p, to);
  if (from >= 0 && mono_key(p, from) == key) return;
  out += "\x1b[0";
  if (key & 1) out += ";1";
  if (key & 2) out += ";5";
  if (key & 4) out += ";7";
  out += 'm';
}

// The SGR that changes the colours in force from attribute `from` (-1: not known) to `to`.
void append_sgr(std::string& out, const TerminalProfile& p, int from, int to) {
  if (p.colours == ColourMode::mono) return append_mono_sgr(out, p, from, to);
  const bool blink_changes = from < 0 ? blinks(to) : blinks(from) != blinks(to);
  const bool foreground_changes = from < 0 || foreground_of(from) != foreground_of(to);
  const bool background_changes = from < 0 || background_of(from) != background_of(to);
  if (!blink_changes && !foreground_changes && !background_changes) return;
  out += "\x1b[";
  const char* separator = "";
  if (from < 0) {
    out += '0';
    separator = ";";
  }
  if (blink_changes) {
    out += separator;
    out += blinks(to) ? "5" : "25";
    separator = ";";
  }
  if (foreground_changes) {
    out += separator;
    append_foreground(out, p, foreground_of(to));
    separator = ";";
  }
  if (background_changes) {
    out += separator;
    append_background(out, p, background_of(to));
  }
  out += 'm';
}

// CSI n `final`, where n is left out when it is 1.
size_t csi_size(int n) {
  return n == 1 ? 3 : 3 + decimal_digits(n);
}

void append_csi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) append_number(out, n);
  out += final;
}

size_t absolute_move_size(int row, int column) {
  if (column == 1) return row == 1 ? 3 : 3 + decimal_digits(row);
  return 4 + decimal_digits(row) + decimal_digits(column);
}

void append_absolute_move(std::string& out, int row, int column) {
  out += "\x1b[";
  if (row != 1 || column != 1) append_number(out, row);
  if (column != 1) {
    out += ';';
    append_number(out, column);
  }
  out += 'H';
}

std::string absolute_move(int row, int column) {
  std::string move;
  append_absolute_move(move, row, column);
  return move;
}

// A move of the cursor: `distance` cells by CSI `final` (A to D), or the absolute one (0).
struct Move {
  size_t size;
  int distance;
  char final;
};

// The shortest move from (from_row, from_column), 0 where that is not known, to (row, column):
// along the row or the column where that is shorter than the absolute move.
Move shortest_move(int from_row, int from_column, int row, int column) {
  const Move absolute{absolute_move_size(row, column), 0, 'H'};
  int d = 0;
  char final = 0;
  if (from_row == row && from_column != 0) {
    d = column - from_column;
    final = d > 0 ? 'C' : 'D';
  } else if (from_row != 0 && from_column == column) {
    d = row - from_row;
    final = d > 0 ? 'B' : 'A';
  } else {
    return absolute;
  }
  const int distance = std::abs(d);
  if (csi_size(distance) >= absolute.size) return absolute;
  return {csi_size(distance), distance, final};
}

size_t move_size(int from_row, int from_column, int row, int column) {
  if (from_row == row && from_column == column) return 0;
  return shortest_move(from_row, from_column, row, column).size;
}

void move_to(std::string& out, SentScreen& sent, int row, int column) {
  if (sent.row == row && sent.column == column) return;
  const Move move = shortest_move(sent.row, sent.column, row, column);
  if (move.distance == 0) {
    append_absolute_move(out, row, column);
  } else {
    append_csi(out, move.distance, move.final);
  }
  sent.row = row;
  sent.column = column;
}

Cell& sent_cell(SentScreen& sent, int row, int column) {
  return sent.cells[static_cast<size_t>((row - 1) * kScreenColumns + column - 1)];
}
const Cell& sent_cell(const SentScreen& sent, int row, int column) {
  return sent.cells[static_cast<size_t>((row - 1) * kScreenColumns + column - 1)];
}

// Puts in force colours that `cell` can be written (or erased) with, where those in force cannot.
void fit_colours(std::string& out, const TerminalProfile& p, SentScreen& sent, Cell cell) {
  if (colours_fit(p, sent.attribute, cell)) return;
  const int attribute = attribute_for(p, sent.attribute, cell);
  append_sgr(out, p, sent.attribute, attribute);
  sent.attribute = attribute;
}

// Writes `cell`; `exact`: in its own colours even where it is a blank. What is kept of it is what
// the terminal got: a blank with the colours that were in force.
void put_cell(std::string& out, const TerminalProfile& p, SentScreen& sent, int row, int column,
              Cell cell, bool exact = false) {
  if (sent.row != row || sent.column != column) move_to(out, sent, row, column);
  if (exact ? sent.attribute != cell.attribute : !colours_fit(p, sent.attribute, cell)) {
    const int attribute = exact ? cell.attribute : attribute_for(p, sent.attribute, cell);
    append_sgr(out, p, sent.attribute, attribute);
    sent.attribute = attribute;
  }
  if (cell.code >= 0x20 && cell.code < 0x7F) {
    out += static_cast<char>(cell.code);  // the same character in ASCII and in UTF-8
  } else {
    append_glyph(out, cell.code, p.utf8);
  }
  sent_cell(sent, row, column) = Cell{cell.code, static_cast<std::uint8_t>(sent.attribute)};
  // After column 80 terminals differ (pending wrap, or a wider line): the next move is absolute.
  if (column == kScreenColumns) {
    sent.row = sent.column = 0;
  } else {
    sent.column = column + 1;
  }
}

bool one_byte_glyph(const TerminalProfile& p, std::uint8_t code) {
  return !p.utf8 || cp437_code_point(code) < 0x80;
}

size_t glyph_size(const TerminalProfile& p, std::uint8_t code) {
  if (!p.utf8) return 1;
  const char32_t point = cp437_code_point(code);
  return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

// Rewriting a few unchanged cells is cheaper than a cursor move over them.
void fill_short_gap(std::string& out, const TerminalProfile& p, SentScreen& sent,
                    const ScreenState& screen, int row, int column) {
  constexpr int kLongestGap = 3;
  if (sent.row != row || sent.column == 0 || sent.column >= column) return;
  if (column - sent.column > kLongestGap) return;
  for (int c = sent.column; c < column; ++c) {
    const Cell cell = screen.cell(row, c);
    if (!colours_fit(p, sent.attribute, cell) || !one_byte_glyph(p, cell.code)) return;
  }
  for (int c = sent.column; c < column; ++c) put_cell(out, p, sent, row, c, screen.cell(row, c));
}

void write_notice(std::string& out, const TerminalProfile& p, SentScreen& sent, TerminalSize size) {
  out += kHideCursor;
  append_sgr(out, p, -1, kScreenAttribute);
  out += kClear;
  std::string text = size_notice(size);
  text.resize(std::min(text.size(), static_cast<size_t>(size.columns)));
  out += text;
  sent = SentScreen{};
  sent.cursor = static_cast<int>(CursorShape::hidden);
  sent.notice = size;
}

void write_every_cell(std::string& out, const TerminalProfile& p, SentScreen& sent,
                      const ScreenState& screen) {
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) put_cell(out, p, sent, r, c, screen.cell(r, c));
  }
  sent.valid = true;
}

// Whether the terminal can erase blanks of `cell`'s look: with colours only where erased cells
// take the background in force (bce); without them only where no reverse video is wanted.
bool can_erase(const TerminalProfile& p, Cell cell) {
  if (p.colours == ColourMode::mono) return blank_look(p, cell.attribute) == 0;
  return p.back_colour_erase;
}

// Clears the terminal in 7 on 0. Where its cleared cells are known to look as blanks of 7 on 0
// do (the background in force fills them, or there are no colours), they count as written: only
// the cells that differ from them follow. Elsewhere they take the terminal's own background.
void clear_terminal(std::string& out, const TerminalProfile& p, SentScreen& sent) {
  append_sgr(out, p, -1, kScreenAttribute);
  out += kClear;
  sent.attribute = kScreenAttribute;
  sent.row = sent.column = 1;
  const Cell cleared{' ', kScreenAttribute};
  if (!can_erase(p, cleared)) return;
  sent.cells.fill(cleared);
  sent.valid = true;
}

// Which cells of a row differ from what the terminal shows, by column (1 to 80).
using RowChanges = std::array<bool, kScreenColumns + 2>;

// Fills `changes` for row `r`; returns its first changed column, or 0.
int find_changes(const TerminalProfile& p, const SentScreen& sent, const ScreenState& screen, int r,
                 RowChanges& changes) {
  const Cell* shown = &sent_cell(sent, r, 1);
  const Cell* wanted = &screen.cell(r, 1);
  if (std::memcmp(shown, wanted, kScreenColumns * sizeof(Cell)) == 0) return 0;
  // Four cells at a time, looked at one by one only where their bytes differ.
  constexpr int kGroup = 4;
  static_assert(sizeof(Cell) == 2 && kScreenColumns % kGroup == 0);
  int first = 0;
  for (int c = 1; c <= kScreenColumns; c += kGroup) {
    if (std::memcmp(shown + c - 1, wanted + c - 1, kGroup * sizeof(Cell)) == 0) {
      std::fill_n(changes.begin() + c, kGroup, false);
      continue;
    }
    for (int k = c; k < c + kGroup; ++k) {
      const bool differs = !looks_the_same(p, wanted[k - 1], shown[k - 1]);
      changes[static_cast<size_t>(k)] = differs;
      if (differs && first == 0) first = k;
    }
  }
  return first;
}

// A run of changed blanks from (row, column): erased by EL or ECH where that is shorter than
// writing them. Returns the last column it dealt with, or 0 when blanks are to be written.
int erase_blanks(std::string& out, const TerminalProfile& p, SentScreen& sent,
                 const ScreenState& screen, int row, int column, const RowChanges& changes) {
  const Cell cell = screen.cell(row, column);
  if ((!p.erase_characters && !p.erase_line) || !can_erase(p, cell)) return 0;
  const auto changed = [&changes](int c) { return changes[static_cast<size_t>(c)]; };
  int end = column;  // the run of blanks of that look
  while (end < kScreenColumns && looks_the_same(p, screen.cell(row, end + 1), cell)) ++end;
  int last = end;  // its last changed cell
  while (!changed(last)) --last;
  int next = end + 1;  // the next changed cell of the row after the run, if any
  while (next <= kScreenColumns && !changed(next)) ++next;
  const int count = last - column + 1;
  const bool to_line_end = p.erase_line && end == kScreenColumns;
  if (!to_line_end && !p.erase_characters) return 0;
  const int erase_size = static_cast<int>(to_line_end ? 3 : csi_size(count));
  // An erase leaves the cursor where it began: a later change on the row costs a longer move.
  int extra = 0;
  if (next <= kScreenColumns) {
    const int gap = next - last - 1;
    extra =
        static_cast<int>(csi_size(next - column)) - std::min(gap, static_cast<int>(csi_size(gap)));
  }
  if (erase_size + extra >= count) return 0;
  fill_short_gap(out, p, sent, screen, row, column);
  move_to(out, sent, row, column);
  fit_colours(out, p, sent, cell);
  if (to_line_end) {
    out += "\x1b[K";
  } else {
    append_csi(out, count, 'X');
  }
  const int erased_to = to_line_end ? kScreenColumns : last;
  for (int c = column; c <= erased_to; ++c) {
    sent_cell(sent, row, c) =
        Cell{screen.cell(row, c).code, static_cast<std::uint8_t>(sent.attribute)};
  }
  return erased_to;
}

// The changed cells of row `r` from column `first`. Writing a cell changes no cell after it, so
// the changes found before the first write hold for every cell still to come.
void write_changed_row(std::string& out, const TerminalProfile& p, SentScreen& sent,
                       const ScreenState& screen, int r, int first, const RowChanges& changes) {
  for (int c = first; c <= kScreenColumns; ++c) {
    if (!changes[static_cast<size_t>(c)]) continue;
    const Cell cell = screen.cell(r, c);
    if (is_blank(cell.code)) {
      if (const int erased_to = erase_blanks(out, p, sent, screen, r, c, changes)) {
        c = erased_to;
        continue;
      }
    }
    fill_short_gap(out, p, sent, screen, r, c);
    put_cell(out, p, sent, r, c, cell);
  }
}

// What writing a row changes of what the terminal shows: the cursor, the colours, the row's cells.
struct RowState {
  std::array<Cell, kScreenColumns> cells;
  int row, column, attribute;
};

RowState save_row(const SentScreen& sent, int r) {
  RowState saved{{}, sent.row, sent.column, sent.attribute};
  std::memcpy(saved.cells.data(), &sent_cell(sent, r, 1), sizeof saved.cells);
  return saved;
}

void restore_row(SentScreen& sent, int r, const RowState& saved) {
  std::memcpy(&sent_cell(sent, r, 1), saved.cells.data(), sizeof saved.cells);
  sent.row = saved.row;
  sent.column = saved.column;
  sent.attribute = saved.attribute;
}

// Whether the row ends in blanks the terminal can erase and, after its first change, has a
// changed blank of that look: an erase from the first change may then cost less than the text
// followed by an erase that has to reach its blanks over the unchanged ones between.
bool may_erase_first(const TerminalProfile& p, const ScreenState& screen, int r, int first,
                     const RowChanges& changes) {
  const Cell end = screen.cell(r, kScreenColumns);
  if (!p.erase_line || !is_blank(end.code) || !can_erase(p, end)) return false;
  for (int c = first + 1; c <= kScreenColumns; ++c) {
    if (changes[static_cast<size_t>(c)] && looks_the_same(p, screen.cell(r, c), end)) return true;
  }
  return false;
}

// The fewest bytes an erase from `first` can take, from the row's cells: the move there, the
// colours the erase needs (4 bytes at the least), EL, and every character from there on, each
// of which the erase leaves to be written once. Where that is no less than the row written as it
// comes, the erase is not tried.
size_t least_erase_first(const TerminalProfile& p, const RowState& before,
                         const ScreenState& screen, int r, int first) {
  const Cell end = screen.cell(r, kScreenColumns);
  constexpr size_t kShortestSgr = 4;  // CSI, one digit, m
  size_t least = move_size(before.row, before.column, r, first) + 3;
  if (!colours_fit(p, before.attribute, end)) least += kShortestSgr;
  for (int c = first; c <= kScreenColumns; ++c) {
    const std::uint8_t code = screen.cell(r, c).code;
    if (!is_blank(code)) least += glyph_size(p, code);
  }
  return least;
}

// Erases row `r` from column `first` to its end (EL) in the look of its last cell.
void erase_row_from(std::string& out, const TerminalProfile& p, SentScreen& sent,
                    const ScreenState& screen, int r, int first) {
  const Cell end = screen.cell(r, kScreenColumns);
  move_to(out, sent, r, first);
  fit_colours(out, p, sent, end);
  out += "\x1b[K";
  for (int c = first; c <= kScreenColumns; ++c) {
    sent_cell(sent, r, c) = Cell{' ', static_cast<std::uint8_t>(sent.attribute)};
  }
}

// The changed cells of row `r`: as they come, or after an erase from the first of them where that
// is shorter. The erase is written out only where the row's cells leave it a chance.
void write_row(std::string& out, const TerminalProfile& p, SentScreen& sent,
               const ScreenState& screen, int r) {
  RowChanges changes;
  const int first = find_changes(p, sent, screen, r, changes);
  if (first == 0) return;
  if (!may_erase_first(p, screen, r, first, changes)) {
    return write_changed_row(out, p, sent, screen, r, first, changes);
  }
  const RowState before = save_row(sent, r);
  const size_t start = out.size();
  write_changed_row(out, p, sent, screen, r, first, changes);
  const size_t plain = out.size() - start;
  if (least_erase_first(p, before, screen, r, first) >= plain) return;
  const RowState after_plain = save_row(sent, r);
  restore_row(sent, r, before);
  std::string erased;
  erase_row_from(erased, p, sent, screen, r, first);
  if (const int left = find_changes(p, sent, screen, r, changes)) {
    write_changed_row(erased, p, sent, screen, r, left, changes);
  }
  if (erased.size() < plain) {
    out.resize(start);
    out += erased;
    return;
  }
  restore_row(sent, r, after_plain);
}

// The generation after which the screen's marked rows are the only ones that may have changed
// since the last frame, if it is known.
std::optional<std::uint64_t> unchanged_up_to(const ScreenState& screen, const SentScreen& sent) {
  if (!screen.rows_marked || !sent.marked_generation) return std::nullopt;
  if (screen.generation < *sent.marked_generation) return std::nullopt;  // another screen's
  return sent.marked_generation;
}

void write_changed_cells(std::string& out, const TerminalProfile& p, SentScreen& sent,
                         const ScreenState& screen) {
  const std::optional<std::uint64_t> unchanged = unchanged_up_to(screen, sent);
  for (int r = 1; r <= kScreenRows; ++r) {
    if (unchanged && screen.row_generation[static_cast<size_t>(r - 1)] <= *unchanged) continue;
    write_row(out, p, sent, screen, r);
  }
}

// A blank that went out with a foreground the same as its background: a terminal that draws the
// cursor in the colours of the cell under it would hide the cursor there.
bool hides_cursor(const TerminalProfile& p, Cell cell) {
  return p.colours != ColourMode::mono &&
         foreground_of(cell.attribute) == background_of(cell.attribute);
}

// The cell under a shown cursor in its own colours where the ones it went out with would hide it.
void put_cursor_cell(std::string& out, const TerminalProfile& p, SentScreen& sent,
                     const ScreenState& screen, int row, int column) {
  const Cell cell = screen.cell(row, column);
  const Cell had = sent_cell(sent, row, column);
  if (had != cell && hides_cursor(p, had) && !hides_cursor(p, cell)) {
    put_cell(out, p, sent, row, column, cell, true);
  }
}

// The changed cells, then the cursor back to (row, column). When the cursor already stands there,
// saving and restoring it (DECSC, DECRC: 2 bytes each) can be cheaper than moving it back; the
// restore also brings back the colours in force at the save.
void write_changes_and_return(std::string& out, const TerminalProfile& p, SentScreen& sent,
                              const ScreenState& screen, int row, int column) {
  const bool cursor_stays = sent.row == row && sent.column == column;
  const int attribute = sent.attribute;
  std::string changes;
  write_changed_cells(changes, p, sent, screen);
  put_cursor_cell(changes, p, sent, screen, row, column);
  std::string back;
  move_to(back, sent, row, column);
  constexpr size_t kSaveAndRestore = 4;
  if (cursor_stays && back.size() > kSaveAndRestore) {
    out +=
        "\x1b"
        "7" +
        changes +
        "\x1b"
        "8";
    sent.attribute = attribute;
    return;
  }
  out += changes;
  out += back;
}

void show_cursor(std::string& out, const TerminalProfile& p, SentScreen& sent, CursorShape shape) {
  const int wanted = static_cast<int>(shape);
  if (sent.cursor == wanted) return;
  const bool was_visible = sent.cursor >= 0 && sent.cursor != static_cast<int>(CursorShape::hidden);
  out += shape == CursorShape::underline ? p.underline_cursor : p.block_cursor;
  if (!was_visible) out += kShowCursor;
  sent.cursor = wanted;
}

// On the PC the cursor is drawn in the foreground colour of the cell it stands on: the terminal's
// cursor is given that colour from the VGA palette, where it can be, whenever it changes.
void colour_cursor(std::string& out, const TerminalProfile& p, SentScreen& sent, Cell cell) {
  // A colour is given only where the terminal's own can be given back.
  if (p.cursor_colour_start.empty() || p.cursor_colour_reset.empty()) return;
  const int colour = foreground_of(cell.attribute);
  if (sent.cursor_colour == colour) return;
  const Rgb c = kVgaPalette[static_cast<size_t>(colour)];
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  out += p.cursor_colour_start;
  out += text;
  out += p.cursor_colour_end;
  sent.cursor_colour = colour;
}

// Whether a frame of `a` shows the same as one of `b`: a screen that changes grows its generation.
bool same_view(const ScreenState& a, const ScreenState& b) {
  return a.generation == b.generation && a.cursor == b.cursor && a.row == b.row &&
         a.column == b.column;
}

}  // namespace

std::string size_notice(TerminalSize size) {
  return "Terminal is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
         "; DUELSORT needs 80x25";
}

std::string reset_sequence(const TerminalProfile& profile) {
  return "\x1b[0m" + profile.default_cursor + profile.cursor_colour_reset +
         std::string(kShowCursor) + profile.keypad_off;
}

void render_frame(const ScreenState& screen, const TerminalProfile& p,
                  std::optional<TerminalSize> size, SentScreen& sent, std::string& out) {
  if (size && (size->rows < kScreenRows || size->columns < kScreenColumns)) {
    if (!sent.notice || *sent.notice != *size) write_notice(out, p, sent, *size);
    return;
  }
  sent.notice.reset();
  if (screen.cursor == CursorShape::hidden &&
      sent.cursor != static_cast<int>(CursorShape::hidden)) {
    out += kHideCursor;  // before drawing, so that it does not flicker over the screen
    sent.cursor = static_cast<int>(CursorShape::hidden);
  }
  // Column 81 is the pending wrap after column 80; the cursor shows on column 80.
  const int row = screen.row;
  const int column = std::min(screen.column, kScreenColumns);
  const bool shown = screen.cursor != CursorShape::hidden;
  if (!sent.valid) {
    sent.marked_generation.reset();  // after the clear every row differs from the last frame's
    clear_terminal(out, p, sent);
  }
  if (!sent.valid) {
    write_every_cell(out, p, sent, screen);
    if (shown) put_cursor_cell(out, p, sent, screen, row, column);
  } else if (shown) {
    write_changes_and_return(out, p, sent, screen, row, column);
  } else {
    write_changed_cells(out, p, sent, screen);  // where a hidden cursor stands does not matter
  }
  sent.marked_generation.reset();
  if (screen.rows_marked) sent.marked_generation = screen.generation;
  if (!shown) return;
  move_to(out, sent, row, column);
  colour_cursor(out, p, sent, screen.cell(row, column));
  show_cursor(out, p, sent, screen.cursor);
}

void park_cursor(const ScreenState& screen, SentScreen& sent, std::string& out) {
  if (sent.valid) move_to(out, sent, screen.row, std::min(screen.column, kScreenColumns));
}

Presenter::Presenter(Terminal& terminal, TerminalProfile profile)
    : terminal_(terminal), profile_(std::move(profile)) {}

void Presenter::redraw_fully() {
  sent_.valid = false;
  sent_.cursor = -1;  // the terminal was reset meanwhile (a stop): send the cursor state again
  sent_.cursor_colour = -1;
  sent_.notice.reset();
  measured_ = false;
}

void Presenter::render(const ScreenState& screen) {
  const unsigned resizes = resize_count();
  const unsigned continues = continue_count();
  if (!measured_ || resizes != seen_resizes_ || continues != seen_continues_) {
    // Any resize, and a return from a stop, redraws the whole screen: what it shows is unknown.
    seen_resizes_ = resizes;
    seen_continues_ = continues;
    size_ = terminal_.size();
    sent_.valid = false;
    sent_.notice.reset();
    measured_ = true;
  } else if (sent_.valid && shown_ && same_view(screen, *shown_)) {
    return;
  }
  if (!shown_ || &screen != &*shown_) shown_ = screen;
  render_frame(screen, profile_, size_, sent_, buffer_);
  // A crash cannot work out where the console cursor is: it is kept ready for it.
  std::string park;
  if (sent_.valid) park = absolute_move(screen.row, std::min(screen.column, kScreenColumns));
  if (park != emergency_park_) {
    emergency_park_ = std::move(park);
    terminal_.set_emergency_park(emergency_park_);
  }
}

void Presenter::take_own_cursor_colour(std::string_view colour) {
  if (profile_.cursor_colour_query.empty() || !profile_.cursor_colour_reset.empty()) return;
  profile_.cursor_colour_reset =
      profile_.cursor_colour_start + std::string(colour) + profile_.cursor_colour_end;
  terminal_.set_reset_sequence(reset_sequence(profile_));
  // The answer is read among the keys, which a frame's write may be waiting on: the colour then
  // follows that frame instead of cutting into it.
  colour_due_ = true;
  if (!sending_) colour_shown_cursor();
}

void Presenter::colour_shown_cursor() {
  colour_due_ = false;
  if (terminal_.gone() || !shown_ || !sent_.valid || shown_->cursor == CursorShape::hidden) return;
  colour_cursor(buffer_, profile_, sent_,
                shown_->cell(shown_->row, std::min(shown_->column, kScreenColumns)));
  send();
}

void Presenter::send() {
  if (buffer_.empty()) return;
  // A terminating signal may end the program from the write's wait, and the end presents once
  // more: until this frame is out what the terminal shows is not known, so that present draws
  // everything.
  std::string frame;
  frame.swap(buffer_);
  const bool valid = sent_.valid;
  sent_.valid = false;
  sending_ = true;
  const bool written = terminal_.write_all(frame);
  sending_ = false;
  sent_.valid = valid;
  frame.clear();
  if (buffer_.empty()) buffer_.swap(frame);  // its room serves the next frame
  if (!written && !gone_reported_) {
    gone_reported_ = true;
    if (on_gone_) on_gone_();
  }
  if (colour_due_ && written) colour_shown_cursor();  // told while the frame was written
}

void Presenter::present(const ScreenState& screen) {
  if (terminal_.gone()) return;
  render(screen);
  send();
}

bool Presenter::park_cursor() {
  if (terminal_.gone() || !shown_) return false;
  render(*shown_);
  duelsort::park_cursor(*shown_, sent_, buffer_);
  send();
  return sent_.valid && std::min(shown_->column, kScreenColumns) == 1;
}

void Presenter::bell(const ScreenState& screen) {
  if (terminal_.gone()) return;
  render(screen);
  buffer_ += '\a';  // in order after the screen it belongs to
  send();
}

}  // namespace duelsort
