/*
 * Reads one line from the keyboard queue while editing and echoing it on the console. run() takes
 * a key, classify() turns it into an Edit, and typed characters gather in a small group that put()
 * places in the text once no key waits, the group is full or another kind of key comes. Text
 * changes are echoed by redraw_from(), which rewrites the cells from the first changed one on,
 * while cell_of() maps text positions to cells from the line's start cell. Scrolling during the
 * echo moves that start cell up, so the screen helpers keep start_row_ in step.
 */
#include "services/line_editor.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "host/keys/keys.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

using std::chrono::milliseconds;

// What one line input holds between key presses.
struct LineEditState {
  std::string text;  // 0 to 255 characters
  int cursor = 0;    // 0 to text length
  bool insert_mode = false;
  std::string typed_ahead;  // 0 to 16 characters taken but not yet in text
};

// A full group goes into the text before the 17th character is taken, which bounds how much one
// refusal by put() can lose.
constexpr size_t kMaxTypedAhead = 16;

// --- the line editor's keys ----------------------------------------------------------------

enum class Edit {
  typed,
  enter,
  backspace,
  del,
  left,
  right,
  home,
  end,
  word_left,
  word_right,
  kill_to_end,
  erase,
  toggle_insert,
  tab,
  key_line,
  // Has no action of its own in apply(); its work is done by the row's ends_insert flag.
  end_insert,
  brk,
  bell,
  // Ignored without a bell, though run() still puts the typed-ahead group in first.
  nothing,
};

// ends_insert makes run() leave insert mode before the edit is applied: Left ends it, Delete keeps
// it.
struct EditRow {
  KeyPress key;
  Edit edit;
  bool ends_insert;
};

constexpr KeyPress ch(std::uint8_t c) {
  return KeyPress::character(c);
}
constexpr KeyPress ext(std::uint8_t c) {
  return KeyPress::extended(c);
}

constexpr KeyPress ctrl(char letter) {
  return KeyPress::character(ctrl_char(letter));
}

// The size must match the rows: a larger one would leave value-initialized rows at the end, and
// their edit would be Edit::typed, the enum's zero value.
constexpr std::array<EditRow, 40> kEditKeys{{
    {ch(kCharEnter), Edit::enter, true},
    {ch(kCharBackspace), Edit::backspace, false},
    {ext(kScanDelete), Edit::del, false},
    {ext(kScanLeft), Edit::left, true},
    {ctrl(']'), Edit::left, true},
    {ext(kScanRight), Edit::right, true},
    {ctrl('\\'), Edit::right, true},
    {ext(kScanHome), Edit::home, true},
    {ctrl('K'), Edit::home, true},
    {ext(kScanEnd), Edit::end, true},
    {ctrl('N'), Edit::end, true},
    {ext(kScanCtrlLeft), Edit::word_left, true},
    {ctrl('B'), Edit::word_left, true},
    {ext(kScanCtrlRight), Edit::word_right, true},
    {ctrl('F'), Edit::word_right, true},
    {ext(kScanCtrlEnd), Edit::kill_to_end, true},
    {ctrl('E'), Edit::kill_to_end, true},
    {ch(kCharEsc), Edit::erase, true},
    {ctrl('U'), Edit::erase, true},
    {ext(kScanInsert), Edit::toggle_insert, false},
    {ctrl('R'), Edit::toggle_insert, false},
    {ch(kCharTab), Edit::tab, false},
    {ctrl('T'), Edit::key_line, false},
    {ch(kCharCtrlEnter), Edit::end_insert, true},
    {ctrl('C'), Edit::brk, false},
    {KeyPress::ctrl_break(), Edit::brk, false},
    {ext(kScanUp), Edit::bell, false},
    {ext(kScanDown), Edit::bell, false},
    {ext(kScanPageUp), Edit::bell, false},
    {ext(kScanPageDown), Edit::bell, false},
    {ext(kScanShiftTab), Edit::bell, false},
    {ext(kScanCtrlHome), Edit::bell, false},
    {ext(kScanCtrlPageUp), Edit::bell, false},
    {ext(kScanCtrlPageDown), Edit::bell, false},
    {ext(kScanCtrlPrintScreen), Edit::bell, false},
    {ext(kScanCtrl2), Edit::bell, false},
    {ctrl('G'), Edit::bell, false},
    {ctrl('L'), Edit::bell, false},
    {ctrl('^'), Edit::bell, false},
    {ctrl('_'), Edit::bell, false},
}};

// Extended keys by scan code range: Shift/Ctrl/Alt with F1-F12, Alt with letters and digits.
struct EditRange {
  // Both ends belong to the range.
  std::uint8_t first, last;
  Edit edit;
};
constexpr std::array<EditRange, 6> kEditRanges{{
    {kScanShiftF1, kScanAltF10, Edit::bell},
    {kScanShiftF11, kScanAltF12, Edit::bell},
    {kScanAltQ, kScanAltP, Edit::bell},
    {kScanAltA, kScanAltL, Edit::bell},
    {kScanAltZ, kScanAltM, Edit::bell},
    {kScanAlt1, kScanAltEquals, Edit::bell},
}};

// True for keys whose code goes into the text itself. The listed control codes are among them and
// are echoed as glyphs by write_glyph().
bool is_typed(KeyPress key) {
  if (key.kind != KeyPress::Kind::character) return false;
  constexpr std::string_view kTypedControls{"\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A\x7F"};
  return key.code >= 32 ||
         kTypedControls.find(static_cast<char>(key.code)) != std::string_view::npos;
}

EditRow classify(KeyPress key) {
  // Tested before the table, so a row in kEditKeys for a typed code would have no effect.
  if (is_typed(key)) return {key, Edit::typed, false};
  for (const EditRow& row : kEditKeys) {
    if (row.key == key) return row;
  }
  if (key.kind == KeyPress::Kind::extended) {
    for (const EditRange& range : kEditRanges) {
      if (key.code >= range.first && key.code <= range.last) return {key, range.edit, false};
    }
  }
  return {key, Edit::nothing, false};  // F1-F12 (their texts are empty) and every other key
}

// Only ASCII letters and digits make a word; bytes from 128 up separate words just as blanks do.
bool is_word_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One console line input: the state and the screen cells it is echoed on.
class LineEditor {
 public:
  LineEditor();
  Text run();

 private:
  void apply(Edit edit);
  bool put(std::string_view chars);
  void flush_typed_ahead();
  KeyWait wait_key(KeyPress& key);
  void redraw_from(int first, int old_length);
  void place_cursor();
  void write_glyph(std::uint8_t code);
  void finish();
  std::pair<int, int> cell_of(int position) const;
  int length() const { return static_cast<int>(st_.text.size()); }

  LineEditState st_;
  // Follows the line's first cell: one less for each row the window scrolls during the input.
  int start_row_;
  int start_column_;
};

LineEditor::LineEditor() {
  if (console().column > kScreenColumns) console_new_line();  // the previous output filled its row
  // Read after the possible line end above, which moves the output position.
  start_row_ = console().row;
  start_column_ = console().column;
}

Text LineEditor::run() {
  for (;;) {
    // While more keys wait, the group keeps growing, so a fast burst is redrawn once per group and
    // not once per character.
    if (!st_.typed_ahead.empty() && !key_waiting()) flush_typed_ahead();
    KeyPress key;
    if (wait_key(key) != KeyWait::key) raise_error(kInputPastEnd, op::kLineInput);
    const EditRow row = classify(key);
    if (row.edit == Edit::typed) {
      if (st_.typed_ahead.size() == kMaxTypedAhead) flush_typed_ahead();
      st_.typed_ahead.push_back(static_cast<char>(key.code));
      continue;
    }
    // The group has to be in the text before the key acts: with "AB" still pending, Backspace must
    // find the B to remove.
    flush_typed_ahead();
    // Cleared only after the flush, so the group still goes in under the mode it was typed in.
    if (row.ends_insert) st_.insert_mode = false;
    if (row.edit == Edit::enter) {
      finish();
      return Text(st_.text);
    }
    apply(row.edit);
  }
}

KeyWait LineEditor::wait_key(KeyPress& key) {
  // A waiting key is taken without showing the cursor or presenting the console. key_waiting() has
  // left it in the queue, so the zero timeout cannot miss it.
  if (key_waiting()) return take_key(key, milliseconds(0));
  // Hidden again however the wait ends: a signal may end the program from inside it.
  struct ShownCursor {
    explicit ShownCursor(CursorShape shape) { console_show_cursor(shape); }
    ~ShownCursor() { console_show_cursor(CursorShape::hidden); }
  } shown(st_.insert_mode ? CursorShape::block : CursorShape::underline);
  present_console();
  return take_key(key, kWaitWithoutLimit);
}

// Expects the typed-ahead group to be flushed already, since it works on the text and cursor
// directly.
void LineEditor::apply(Edit edit) {
  const int old_length = length();
  int& cursor = st_.cursor;
  std::string& text = st_.text;
  switch (edit) {
    case Edit::backspace:
      // With the cursor at 0 and text present, Backspace removes the first character: "ABC"
      // becomes "BC".
      if (cursor == 0 && text.empty()) return;
      if (cursor > 0) --cursor;
      text.erase(static_cast<size_t>(cursor), 1);
      return redraw_from(cursor, old_length);
    case Edit::del:
      if (cursor == old_length) return;
      text.erase(static_cast<size_t>(cursor), 1);
      return redraw_from(cursor, old_length);
    case Edit::left:
      if (cursor > 0) --cursor;
      return place_cursor();
    case Edit::right:
      if (cursor == old_length) {
        put(" ");  // at the end Right types a blank
        return;
      }
      ++cursor;
      return place_cursor();
    case Edit::home:
      cursor = 0;
      return place_cursor();
    case Edit::end:
      cursor = old_length;
      return place_cursor();
    // Skips separators, then the word before them, and so stops at a word's start: in "DUEL SORT"
    // from 9 to 5, then to 0.
    case Edit::word_left:
      while (cursor > 0 && !is_word_char(text[static_cast<size_t>(cursor - 1)])) --cursor;
      while (cursor > 0 && is_word_char(text[static_cast<size_t>(cursor - 1)])) --cursor;
      return place_cursor();
    // The mirror order also ends at a word's start: in "DUEL SORT" from 0 over the word to 4, then
    // over the blank to 5.
    case Edit::word_right:
      while (cursor < old_length && is_word_char(text[static_cast<size_t>(cursor)])) ++cursor;
      while (cursor < old_length && !is_word_char(text[static_cast<size_t>(cursor)])) ++cursor;
      return place_cursor();
    case Edit::kill_to_end:
      text.resize(static_cast<size_t>(cursor));
      return redraw_from(cursor, old_length);
    case Edit::erase:
      text.clear();
      cursor = 0;
      return redraw_from(0, old_length);
    case Edit::toggle_insert:
      st_.insert_mode = !st_.insert_mode;
      return;
    case Edit::tab:
      // Blanks up to the next multiple of 8: 5 of them at cursor 3, 8 at cursor 8. Outside insert
      // mode they overwrite the text there.
      put(std::string(static_cast<size_t>(8 - cursor % 8), ' '));
      return;
    case Edit::key_line:
      show_key_line(!console().key_line_on);
      return;
    case Edit::brk:
      // Moves behind the whole text first, so that the break does not leave the cursor in the
      // middle of it.
      cursor = old_length;
      place_cursor();
      break_program();
    case Edit::bell:
      console_bell();
      return;
    case Edit::typed:
    case Edit::enter:
    case Edit::end_insert:
    case Edit::nothing:
      return;
  }
}

// Puts `chars` in at the cursor as one group; a group that would pass 255 is refused whole.
bool LineEditor::put(std::string_view chars) {
  const int n = static_cast<int>(chars.size());
  const int old_length = length();
  const auto at = static_cast<size_t>(st_.cursor);
  // Built as a copy, so a refused group leaves text and cursor as they were.
  std::string next = st_.text;
  if (st_.insert_mode) {
    next.insert(at, chars);
  } else {
    // Overwrites what stands there and appends the rest: "xy" at 3 in "ABCD" gives "ABCxy", while
    // at 1 it gives "AxyD".
    next.replace(at, std::min<size_t>(chars.size(), next.size() - at), chars);
  }
  // With 250 characters and the cursor at the end, a group of 6 would make 256, so none of the 6
  // goes in.
  if (next.size() > static_cast<size_t>(kMaxLineLength)) {
    console_bell();
    return false;
  }
  st_.text = std::move(next);
  st_.cursor += n;
  redraw_from(static_cast<int>(at), old_length);
  return true;
}

void LineEditor::flush_typed_ahead() {
  if (st_.typed_ahead.empty()) return;
  const std::string group = std::move(st_.typed_ahead);
  // A moved-from string has no promised content, so it is emptied explicitly.
  st_.typed_ahead.clear();
  put(group);
}

std::pair<int, int> LineEditor::cell_of(int position) const {
  // Positions count from 0, rows and columns from 1. If rows had 80 columns, a start at row 5,
  // column 71 would put position 10 at row 6, column 1.
  const int linear = start_column_ - 1 + position;
  return {start_row_ + linear / kScreenColumns, linear % kScreenColumns + 1};
}

// Writes the text from `first` on again, and blanks over cells the text no longer covers.
void LineEditor::redraw_from(int first, int old_length) {
  const auto [row, column] = cell_of(first);
  console_place_cursor(row, column);
  // After a deletion the old length is the larger: "ABCDE" without its B writes C, D, E and one
  // blank.
  const int last = std::max(length(), old_length);
  for (int i = first; i < last; ++i) {
    write_glyph(i < length() ? static_cast<std::uint8_t>(st_.text[static_cast<size_t>(i)]) : 32);
  }
  place_cursor();
}

// Control codes in the text show as their pictures, so the console writer's meanings are
// bypassed; the wrap and the scroll are the writer's own.
void LineEditor::write_glyph(std::uint8_t code) {
  if (console_put_glyph(code)) --start_row_;  // the line moved up with the window
}

void LineEditor::place_cursor() {
  auto [row, column] = cell_of(st_.cursor);
  // A line that itself starts below the window is left where it is and does not scroll.
  if (row > kWindowRows && start_row_ <= kWindowRows) {
    // The cursor's cell is below the window: scroll it into view, as the next character would.
    console_place_cursor(kWindowRows, 1);
    console_new_line();
    --start_row_;
    row = kWindowRows;
  }
  console_place_cursor(row, column);
}

// Enter: the whole text on the screen, then a line end from the row the cursor stood on.
void LineEditor::finish() {
  // Kept as an offset because place_cursor() may scroll and change start_row_.
  const int enter_row = cell_of(st_.cursor).first - start_row_;
  st_.cursor = length();
  place_cursor();
  console_place_cursor(start_row_ + enter_row, console().column);
  console_new_line();
  console_show_cursor(CursorShape::hidden);
}

}  // namespace

// A fresh editor for each line: empty text, insert mode off, and the start cell wherever the
// console stands now.
Text read_console_line() {
  LineEditor editor;
  return editor.run();
}

}  // namespace duelsort
