/*
 * Turns one decoded terminal key with its modifiers, or one raw terminal byte, into the press a PC
 * keyboard would report. Named keys are looked up in a table with one scan code column per
 * modifier, while character keys go through separate Alt, Ctrl and Shift rules. Both paths give an
 * extended key where a scan code exists and the "other" press where the combination has none. The
 * functions keep no state, so calls may come in any order.
 */
#include "host/keys/pc_keys.hpp"

#include <array>
#include <string_view>

#include "host/text/ascii.hpp"

namespace duelsort {
namespace {

// PC scan codes of the named keys by modifier; kNoScan: the combination gives no key text.
struct PcRow {
  // Lookup key of the row: the first match wins, so a second row for the same key would have no
  // effect.
  TermKey key;
  std::uint8_t plain, shift, ctrl, alt;
};

// Shift with a cursor or editing key repeats the plain scan code, so programs see Shift-Home as
// Home; only the function keys have Shift codes of their own.
constexpr std::array<PcRow, 25> kPcKeys{{
    {TermKey::f1, kScanF1, kScanShiftF1, kScanCtrlF1, kScanAltF1},
    {TermKey::f2, kScanF2, kScanShiftF2, kScanCtrlF2, kScanAltF2},
    {TermKey::f3, kScanF3, kScanShiftF3, kScanCtrlF3, kScanAltF3},
    {TermKey::f4, kScanF4, kScanShiftF4, kScanCtrlF4, kScanAltF4},
    {TermKey::f5, kScanF5, kScanShiftF5, kScanCtrlF5, kScanAltF5},
    {TermKey::f6, kScanF6, kScanShiftF6, kScanCtrlF6, kScanAltF6},
    {TermKey::f7, kScanF7, kScanShiftF7, kScanCtrlF7, kScanAltF7},
    {TermKey::f8, kScanF8, kScanShiftF8, kScanCtrlF8, kScanAltF8},
    {TermKey::f9, kScanF9, kScanShiftF9, kScanCtrlF9, kScanAltF9},
    {TermKey::f10, kScanF10, kScanShiftF10, kScanCtrlF10, kScanAltF10},
    {TermKey::f11, kScanF11, kScanShiftF11, kScanCtrlF11, kScanAltF11},
    {TermKey::f12, kScanF12, kScanShiftF12, kScanCtrlF12, kScanAltF12},
    {TermKey::home, kScanHome, kScanHome, kScanCtrlHome, kNoScan},
    {TermKey::up, kScanUp, kScanUp, kNoScan, kNoScan},
    {TermKey::page_up, kScanPageUp, kScanPageUp, kScanCtrlPageUp, kNoScan},
    {TermKey::left, kScanLeft, kScanLeft, kScanCtrlLeft, kNoScan},
    {TermKey::right, kScanRight, kScanRight, kScanCtrlRight, kNoScan},
    {TermKey::end, kScanEnd, kScanEnd, kScanCtrlEnd, kNoScan},
    {TermKey::down, kScanDown, kScanDown, kNoScan, kNoScan},
    {TermKey::page_down, kScanPageDown, kScanPageDown, kScanCtrlPageDown, kNoScan},
    {TermKey::insert, kScanInsert, kScanInsert, kNoScan, kNoScan},
    {TermKey::del, kScanDelete, kScanDelete, kNoScan, kNoScan},
    {TermKey::begin, kNoScan, kNoScan, kNoScan, kNoScan},
    {TermKey::back_tab, kScanShiftTab, kScanShiftTab, kNoScan, kNoScan},
    {TermKey::print_screen, kNoScan, kNoScan, kScanCtrlPrintScreen, kNoScan},
}};

// The result points into the constant table and stays valid; null means the key has no row.
const PcRow* pc_row(TermKey key) {
  for (const PcRow& row : kPcKeys) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// Alt with a letter gives the letter key's scan code; Alt-1 to Alt-= give 120 to 131.
std::uint8_t alt_scan_code(std::uint8_t ch) {
  // Each string lists neighbouring keys in scan code order, so a letter's position is its offset
  // from the row's first code: E is at 2 in the top row, giving 16 + 2 = 18.
  constexpr std::array<std::string_view, 3> kRows{"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr std::array<std::uint8_t, 3> kFirst{kScanAltQ, kScanAltA, kScanAltZ};
  const char upper = ascii_upper(static_cast<char>(ch));
  for (size_t r = 0; r < kRows.size(); ++r) {
    const size_t at = kRows[r].find(upper);
    if (ch < 0x80 && at != std::string_view::npos) {
      return static_cast<std::uint8_t>(kFirst[r] + at);
    }
  }
  // The order matters here too: 0 is at 9 and gives 129, = is at 11 and gives 131.
  constexpr std::string_view kDigitRow = "1234567890-=";
  const size_t at = ch < 0x80 ? kDigitRow.find(static_cast<char>(ch)) : std::string_view::npos;
  // 0 can stand for "no scan code" because the smallest code found above is 16.
  return at == std::string_view::npos ? 0 : static_cast<std::uint8_t>(kScanAlt1 + at);
}

// Ctrl with a character key, as the PC keyboard gives it.
KeyPress ctrl_key(std::uint8_t ch) {
  // The mask drops the case bit, so Ctrl-b (0x62) and Ctrl-B (0x42) both give 2.
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return KeyPress::character(ch & 0x1F);
  struct Row {
    std::uint8_t from;
    KeyPress to;
  };
  // A digit or sign shares its result with the character on the same key of a US keyboard: 6 with
  // ^ (30), - with _ (31), 2 with @.
  constexpr std::array<Row, 13> kRows{{
      {'@', KeyPress::extended(kScanCtrl2)},
      {' ', KeyPress::extended(kScanCtrl2)},
      {'2', KeyPress::extended(kScanCtrl2)},
      {'[', KeyPress::character(kCharEsc)},
      {'\\', KeyPress::character(ctrl_char('\\'))},
      {']', KeyPress::character(ctrl_char(']'))},
      {'^', KeyPress::character(ctrl_char('^'))},
      {'6', KeyPress::character(ctrl_char('^'))},
      {'_', KeyPress::character(ctrl_char('_'))},
      {'-', KeyPress::character(ctrl_char('_'))},
      {127, KeyPress::character(kCharCtrlBackspace)},
      {kCharBackspace, KeyPress::character(kCharCtrlBackspace)},
      {kCharEnter, KeyPress::character(kCharCtrlEnter)},
  }};
  for (const Row& row : kRows) {
    if (row.from == ch) return row.to;
  }
  return KeyPress::other();
}

// Alt is tested before Ctrl and Ctrl before Shift, the same precedence pc_key uses for named keys.
KeyPress character_key(std::uint8_t ch, std::uint8_t modifiers) {
  if (modifiers & kAlt) {
    const std::uint8_t scan = alt_scan_code(ch);
    return scan ? KeyPress::extended(scan) : KeyPress::other();
  }
  if (modifiers & kCtrl) return ctrl_key(ch);
  // Has to come before the plain result below, which would report Shift-Tab as an ordinary Tab.
  if (ch == '\t' && (modifiers & kShift)) return KeyPress::extended(kScanShiftTab);
  if (modifiers & kShift) ch = static_cast<std::uint8_t>(ascii_upper(static_cast<char>(ch)));
  // Ctrl-Backspace has already left through ctrl_key with 127, so a 127 that gets here is
  // Backspace without Ctrl and becomes 8.
  if (ch == 127) return KeyPress::character(kCharBackspace);  // a reported Backspace key
  return ch == 0 ? KeyPress::extended(kScanCtrl2) : KeyPress::character(ch);
}

}  // namespace

KeyPress pc_key(TermInput input) {
  if (input.key == TermKey::character) return character_key(input.ch, input.modifiers);
  if (input.key == TermKey::pause) return KeyPress::ctrl_break();
  const PcRow* row = pc_row(input.key);
  if (row == nullptr) return KeyPress::other();
  const std::uint8_t m = input.modifiers;
  // One column is chosen and there is no fallback: Ctrl-Shift-F1 gives the Ctrl code 94, and
  // Alt-Home gives "other", not plain Home.
  const std::uint8_t scan = (m & kAlt)     ? row->alt
                            : (m & kCtrl)  ? row->ctrl
                            : (m & kShift) ? row->shift
                                           : row->plain;
  return scan ? KeyPress::extended(scan) : KeyPress::other();
}

// A raw byte carries no modifiers, so Ctrl-Backspace (127) and Ctrl-Enter (10) never come out of
// here; those need pc_key.
KeyPress terminal_byte_key(std::uint8_t byte) {
  if (byte == 0x7F || byte == 0x08) return KeyPress::character(kCharBackspace);
  // LF is keypad Enter under tmux and in alacritty; Ctrl-J comes as 10 only when reported apart.
  if (byte == 0x0A) return KeyPress::character(kCharEnter);
  if (byte == 0) return KeyPress::extended(kScanCtrl2);  // Ctrl-2 (and Ctrl-Space, Ctrl-@)
  return KeyPress::character(byte);
}

}  // namespace duelsort
