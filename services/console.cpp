#include "services/console.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "host/text/ascii.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

ConsoleState g_console;
// Not owned: it must outlive its attachment. While null, presenting and the bell do nothing.
Display* g_display = nullptr;

void changed() {
  ++g_console.generation;
}

void fill_row(int row, std::uint8_t attribute) {
  for (int c = 1; c <= kScreenColumns; ++c) g_console.cell(row, c) = Cell{32, attribute};
  g_console.mark_row(row);
}

// The next line's start; true when the window scrolled to make room for it.
bool new_line() {
  ConsoleState& s = g_console;
  s.column = 1;
  const bool scrolls = s.row >= kWindowRows;
  if (scrolls) {
    for (int r = 1; r < kWindowRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) s.cell(r, c) = s.cell(r + 1, c);
      s.mark_row(r);
    }
    fill_row(kWindowRows, s.attribute());
    s.row = kWindowRows;
  } else {
    ++s.row;
  }
  changed();
  return scrolls;
}

// True when the wrap before the cell scrolled the window.
bool write_cell(std::uint8_t code) {
  ConsoleState& s = g_console;
  const bool scrolled = s.column > kScreenColumns && new_line();
  const int row = s.row;
  const int column = s.column;
  const Cell cell{code, s.attribute()};
  s.mark_row(row);
  s.column = column + 1;
  changed();
  s.cell(row, column) = cell;  // last: after a byte's store the state is read again
  return scrolled;
}

void write_key_line(std::uint8_t attribute) {
  g_console.mark_row(kScreenRows);
  for (int key = 1; key <= 10; ++key) {
    std::string label = std::to_string(key);
    label.resize(8, ' ');
    for (int i = 0; i < 8; ++i) {
      g_console.cell(kScreenRows, (key - 1) * 8 + i + 1) =
          Cell{static_cast<std::uint8_t>(label[static_cast<size_t>(i)]), attribute};
    }
  }
}

// The cursor codes. Right and left wrap to the next row's start or the previous row's end
// within the window; up and down stay in it, and a cursor on row 25 stays on that row.
void cursor_right() {
  ConsoleState& s = g_console;
  if (s.column < kScreenColumns) {
    ++s.column;
  } else if (s.row < kWindowRows) {
    ++s.row;
    s.column = 1;
  }
  changed();
}

void cursor_left() {
  ConsoleState& s = g_console;
  if (s.column > 1) {
    s.column = s.column > kScreenColumns ? kScreenColumns : s.column - 1;
  } else if (s.row >= 2 && s.row <= kWindowRows) {
    --s.row;
    s.column = kScreenColumns;
  }
  changed();
}

void cursor_up() {
  ConsoleState& s = g_console;
  if (s.row != 1 && s.row != kScreenRows) --s.row;
  changed();
}

void cursor_down() {
  ConsoleState& s = g_console;
  if (s.row != kWindowRows && s.row != kScreenRows) ++s.row;
  changed();
}

void cursor_home() {
  g_console.row = 1;
  g_console.column = 1;
  changed();
}

// Blanks up to the next column after a multiple of eight, at least one.
void tab() {
  do write_cell(32);
  while ((g_console.column - 1) % 8 != 0);
}

// What the writer does for a control code in place of showing its picture; a code without an
// action is a cell like any other.
using ControlAction = void (*)();
constexpr std::array<ControlAction, 32> kControlActions = [] {
  std::array<ControlAction, 32> actions{};
  actions[7] = console_bell;
  actions[9] = tab;
  actions[kLineFeed] = console_new_line;
  actions[11] = cursor_home;
  actions[12] = clear_screen;
  actions[kCarriageReturn] = console_new_line;
  actions[28] = cursor_right;
  actions[29] = cursor_left;
  actions[30] = cursor_up;
  actions[31] = cursor_down;
  return actions;
}();

class ConsoleTarget final : public PrintTarget {
 public:
  // Counted from 0; while a wrap is pending it equals the width.
  int column() override { return g_console.column - 1; }
  int width() override { return kScreenColumns; }
  void put_byte(std::uint8_t byte) override { console_put_char(byte); }
  void end_line() override { console_new_line(); }
};

}  // namespace

const ConsoleState& console() {
  return g_console;
}

void reset_console() {
  const std::uint64_t generation = g_console.generation;
  // Made anew where it stands: a blank screen built aside would take 4 KB of a small stack.
  std::destroy_at(&g_console);
  std::construct_at(&g_console);
  g_console.generation = generation;  // a display still attached must see the change
  for (int r = 1; r <= kScreenRows; ++r) g_console.mark_row(r);
  changed();
}

void attach_display(Display* display) {
  g_display = display;
}

void present_console() {
  if (g_display) g_display->present(g_console);
}

void console_bell() {
  if (g_display) g_display->bell(g_console);
}

PrintTarget& console_target() {
  static ConsoleTarget target;
  return target;
}

void console_new_line() {
  new_line();
}

bool console_put_glyph(std::uint8_t code) {
  return write_cell(code);
}

void console_place_cursor(int row, int column) {
  // Out-of-range positions are pulled to the nearest edge, where set_cursor raises an error
  // instead.
  g_console.row = std::clamp(row, 1, kScreenRows);
  g_console.column = std::clamp(column, 1, kScreenColumns);
  changed();
}

void console_show_cursor(CursorShape shape) {
  g_console.cursor = shape;
}

void console_put_char(std::uint8_t code) {
  if (code < kControlActions.size() && kControlActions[code] != nullptr) {
    kControlActions[code]();
  } else {
    write_cell(code);
  }
}

void set_cursor(std::optional<int> row, std::optional<int> column) {
  ConsoleState& s = g_console;
  const int last_row = s.key_line_on ? kWindowRows : kScreenRows;
  // Both values are checked before either is stored, so an error leaves the cursor where it was. A
  // missing value keeps the present one.
  if (row && (*row < 1 || *row > last_row)) raise_error(kIllegalFunctionCall, op::kSetCursor);
  if (column && (*column < 1 || *column > kScreenColumns)) {
    raise_error(kIllegalFunctionCall, op::kSetCursor);
  }
  if (row) s.row = *row;
  if (column) s.column = *column;
  if (s.column > kScreenColumns) s.column = kScreenColumns;  // the pending wrap is cancelled
  changed();
}

void set_colours(std::optional<int> foreground, std::optional<int> background) {
  if (foreground && (*foreground < kBlack || *foreground > kBlinking + kWhite)) {
    raise_error(kIllegalFunctionCall, op::kSetColours);
  }
  if (background && (*background < kBlack || *background > kWhite)) {
    raise_error(kIllegalFunctionCall, op::kSetColours);
  }
  // Cells already written keep the attribute stored with them.
  if (foreground) g_console.foreground = *foreground;
  if (background) g_console.background = *background;
}

void clear_screen() {
  ConsoleState& s = g_console;
  const std::uint8_t attribute = s.attribute();
  for (int r = 1; r <= kWindowRows; ++r) fill_row(r, attribute);
  if (s.key_line_on) {
    write_key_line(attribute);
  } else {
    fill_row(kScreenRows, attribute);
  }
  s.row = 1;
  s.column = 1;
  changed();
}

void show_key_line(bool on) {
  g_console.key_line_on = on;
  if (on) {
    write_key_line(g_console.attribute());
  } else {
    fill_row(kScreenRows, g_console.attribute());
  }
  changed();
}

}  // namespace duelsort
