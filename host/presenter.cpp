#include "host/presenter.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "host/cp437.hpp"
#include "host/signals.hpp"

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

void add_part(std::string& parts, std::string_view part) {
  if (!parts.empty()) parts += ';';
  parts += part;
}

std::string rgb_part(int selector, Rgb c) {
  return std::to_string(selector) + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
         std::to_string(c.b);
}

std::string foreground_part(const TerminalProfile& p, int fg) {
  if (p.colours == ColourMode::truecolor) return rgb_part(38, kVgaPalette[static_cast<size_t>(fg)]);
  return std::to_string(fg < 8 ? 30 + ansi_colour(fg) : 90 + ansi_colour(fg - 8));
}

std::string background_part(const TerminalProfile& p, int bg) {
  if (p.colours == ColourMode::truecolor) return rgb_part(48, kVgaPalette[static_cast<size_t>(bg)]);
  return std::to_string(40 + ansi_colour(bg));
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
  std::string parts;
  if (from < 0) {
    add_part(parts, "0");
    if (blinks(to)) add_part(parts, "5");
  } else if (blinks(from) != blinks(to)) {
    add_part(parts, blinks(to) ? "5" : "25");
  }
  if (from < 0 || foreground_of(from) != foreground_of(to)) {
    add_part(parts, foreground_part(p, foreground_of(to)));
  }
  if (from < 0 || background_of(from) != background_of(to)) {
    add_part(parts, background_part(p, background_of(to)));
  }
  if (parts.empty()) return;
  out += "\x1b[";
  out += parts;
  out += 'm';
}

std::string csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

std::string absolute_move(int row, int column) {
  if (column == 1) return row == 1 ? std::string("\x1b[H") : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The shortest move from where the terminal cursor is to (row, column).
void move_to(std::string& out, SentScreen& sent, int row, int column) {
  if (sent.row == row && sent.column == column) return;
  std::string best = absolute_move(row, column);
  if (sent.row == row && sent.column != 0) {
    const int d = column - sent.column;
    std::string relative = d > 0 ? csi(d, 'C') : csi(-d, 'D');
    if (relative.size() < best.size()) best = std::move(relative);
  } else if (sent.row != 0 && sent.column == column) {
    const int d = row - sent.row;
    std::string relative = d > 0 ? csi(d, 'B') : csi(-d, 'A');
    if (relative.size() < best.size()) best = std::move(relative);
  }
  out += best;
  sent.row = row;
  sent.column = column;
}

Cell& sent_cell(SentScreen& sent, int row, int column) {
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
  move_to(out, sent, row, column);
  if (exact ? sent.attribute != cell.attribute : !colours_fit(p, sent.attribute, cell)) {
    const int attribute = exact ? cell.attribute : attribute_for(p, sent.attribute, cell);
    append_sgr(out, p, sent.attribute, attribute);
    sent.attribute = attribute;
  }
  append_glyph(out, cell.code, p.utf8);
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

bool changed(const TerminalProfile& p, SentScreen& sent, const ScreenState& screen, int row,
             int column) {
  return !looks_the_same(p, screen.cell(row, column), sent_cell(sent, row, column));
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

// A run of changed blanks from (row, column): erased by EL or ECH where that is shorter than
// writing them. Returns the last column it dealt with, or 0 when blanks are to be written.
int erase_blanks(std::string& out, const TerminalProfile& p, SentScreen& sent,
                 const ScreenState& screen, int row, int column) {
  const Cell cell = screen.cell(row, column);
  if ((!p.erase_characters && !p.erase_line) || !can_erase(p, cell)) return 0;
  int end = column;  // the run of blanks of that look
  while (end < kScreenColumns && looks_the_same(p, screen.cell(row, end + 1), cell)) ++end;
  int last = end;  // its last changed cell
  while (!changed(p, sent, screen, row, last)) --last;
  int next = end + 1;  // the next changed cell of the row after the run, if any
  while (next <= kScreenColumns && !changed(p, sent, screen, row, next)) ++next;
  const int count = last - column + 1;
  const bool to_line_end = p.erase_line && end == kScreenColumns;
  if (!to_line_end && !p.erase_characters) return 0;
  const std::string erase = to_line_end ? std::string("\x1b[K") : csi(count, 'X');
  // An erase leaves the cursor where it began: a later change on the row costs a longer move.
  int extra = 0;
  if (next <= kScreenColumns) {
    const int gap = next - last - 1;
    extra = static_cast<int>(csi(next - column, 'C').size()) -
            std::min(gap, static_cast<int>(csi(gap, 'C').size()));
  }
  if (static_cast<int>(erase.size()) + extra >= count) return 0;
  fill_short_gap(out, p, sent, screen, row, column);
  move_to(out, sent, row, column);
  fit_colours(out, p, sent, cell);
  out += erase;
  const int erased_to = to_line_end ? kScreenColumns : last;
  for (int c = column; c <= erased_to; ++c) {
    sent_cell(sent, row, c) =
        Cell{screen.cell(row, c).code, static_cast<std::uint8_t>(sent.attribute)};
  }
  return erased_to;
}

void write_changed_row(std::string& out, const TerminalProfile& p, SentScreen& sent,
                       const ScreenState& screen, int r) {
  for (int c = 1; c <= kScreenColumns; ++c) {
    if (!changed(p, sent, screen, r, c)) continue;
    const Cell cell = screen.cell(r, c);
    if (is_blank(cell.code)) {
      if (const int erased_to = erase_blanks(out, p, sent, screen, r, c)) {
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

RowState save_row(SentScreen& sent, int r) {
  RowState saved{{}, sent.row, sent.column, sent.attribute};
  for (int c = 1; c <= kScreenColumns; ++c) {
    saved.cells[static_cast<size_t>(c - 1)] = sent_cell(sent, r, c);
  }
  return saved;
}

void restore_row(SentScreen& sent, int r, const RowState& saved) {
  for (int c = 1; c <= kScreenColumns; ++c) {
    sent_cell(sent, r, c) = saved.cells[static_cast<size_t>(c - 1)];
  }
  sent.row = saved.row;
  sent.column = saved.column;
  sent.attribute = saved.attribute;
}

// The first changed column of row `r`, or 0.
int first_change(const TerminalProfile& p, SentScreen& sent, const ScreenState& screen, int r) {
  for (int c = 1; c <= kScreenColumns; ++c) {
    if (changed(p, sent, screen, r, c)) return c;
  }
  return 0;
}

// Whether the row ends in blanks the terminal can erase and, after its first change, has a
// changed blank of that look: an erase from the first change may then cost less than the text
// followed by an erase that has to reach its blanks over the unchanged ones between.
bool may_erase_first(const TerminalProfile& p, SentScreen& sent, const ScreenState& screen, int r,
                     int first) {
  const Cell end = screen.cell(r, kScreenColumns);
  if (!p.erase_line || !is_blank(end.code) || !can_erase(p, end)) return false;
  for (int c = first + 1; c <= kScreenColumns; ++c) {
    const Cell cell = screen.cell(r, c);
    if (changed(p, sent, screen, r, c) && looks_the_same(p, cell, end)) return true;
  }
  return false;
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

// The changed cells of row `r`: as they come, or after an erase from the first of them, whichever
// is shorter.
void write_row(std::string& out, const TerminalProfile& p, SentScreen& sent,
               const ScreenState& screen, int r) {
  const int first = first_change(p, sent, screen, r);
  if (first == 0) return;
  if (!may_erase_first(p, sent, screen, r, first)) {
    return write_changed_row(out, p, sent, screen, r);
  }
  const RowState before = save_row(sent, r);
  std::string plain;
  write_changed_row(plain, p, sent, screen, r);
  const RowState after_plain = save_row(sent, r);
  restore_row(sent, r, before);
  std::string erased;
  erase_row_from(erased, p, sent, screen, r, first);
  write_changed_row(erased, p, sent, screen, r);
  if (erased.size() < plain.size()) {
    out += erased;
    return;
  }
  restore_row(sent, r, after_plain);
  out += plain;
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
  return "\x1b[0m" + profile.default_cursor + std::string(kShowCursor) + profile.keypad_off;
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
  if (!sent.valid) clear_terminal(out, p, sent);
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

void Presenter::send() {
  if (buffer_.empty()) return;
  // A terminating signal may end the program from the write's wait, and the end presents once
  // more: until this frame is out what the terminal shows is not known, so that present draws
  // everything.
  std::string frame;
  frame.swap(buffer_);
  const bool valid = sent_.valid;
  sent_.valid = false;
  const bool written = terminal_.write_all(frame);
  sent_.valid = valid;
  frame.clear();
  if (buffer_.empty()) buffer_.swap(frame);  // its room serves the next frame
  if (!written && !gone_reported_) {
    gone_reported_ = true;
    if (on_gone_) on_gone_();
  }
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
