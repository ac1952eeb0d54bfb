// The PC keyboard's vocabulary: a key press, and the scan codes of the extended keys by name.
#pragma once

#include <cstdint>

namespace duelsort {

// One press as the PC keyboard reports it: a character code, an extended key's scan code,
// an extended key that has no key text, or Ctrl-Break.
struct KeyPress {
  enum class Kind : std::uint8_t { character, extended, other, ctrl_break };
  Kind kind = Kind::other;
  std::uint8_t code = 0;

  static constexpr KeyPress character(std::uint8_t c) { return {Kind::character, c}; }
  static constexpr KeyPress extended(std::uint8_t scan) { return {Kind::extended, scan}; }
  static constexpr KeyPress other() { return {Kind::other, 0}; }
  static constexpr KeyPress ctrl_break() { return {Kind::ctrl_break, 0}; }
  friend constexpr bool operator==(const KeyPress&, const KeyPress&) = default;
};

// Character codes of keys that have a name of their own.
inline constexpr std::uint8_t kCharBackspace = 8;
inline constexpr std::uint8_t kCharTab = 9;
inline constexpr std::uint8_t kCharCtrlEnter = 10;
inline constexpr std::uint8_t kCharEnter = 13;
inline constexpr std::uint8_t kCharEsc = 27;
inline constexpr std::uint8_t kCharCtrlBackspace = 127;

// Ctrl with a letter gives the letter's place in the alphabet: ctrl_char('B') is 2.
constexpr std::uint8_t ctrl_char(char letter) {
  return static_cast<std::uint8_t>(letter & 0x1F);
}

// Scan codes of the extended keys.
inline constexpr std::uint8_t kScanCtrl2 = 3;  // NUL: Ctrl-2, Ctrl-@, Ctrl-Space
inline constexpr std::uint8_t kScanShiftTab = 15;
inline constexpr std::uint8_t kScanAltQ = 16;  // Alt-Q to Alt-P: 16 to 25, along the top row
inline constexpr std::uint8_t kScanAltP = 25;
inline constexpr std::uint8_t kScanAltA = 30;  // Alt-A to Alt-L: 30 to 38
inline constexpr std::uint8_t kScanAltL = 38;
inline constexpr std::uint8_t kScanAltZ = 44;  // Alt-Z to Alt-M: 44 to 50
inline constexpr std::uint8_t kScanAltM = 50;

inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanF2 = 60;
inline constexpr std::uint8_t kScanF3 = 61;
inline constexpr std::uint8_t kScanF4 = 62;
inline constexpr std::uint8_t kScanF5 = 63;
inline constexpr std::uint8_t kScanF6 = 64;
inline constexpr std::uint8_t kScanF7 = 65;
inline constexpr std::uint8_t kScanF8 = 66;
inline constexpr std::uint8_t kScanF9 = 67;
inline constexpr std::uint8_t kScanF10 = 68;

inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPageUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPageDown = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;

inline constexpr std::uint8_t kScanShiftF1 = 84;
inline constexpr std::uint8_t kScanShiftF2 = 85;
inline constexpr std::uint8_t kScanShiftF3 = 86;
inline constexpr std::uint8_t kScanShiftF4 = 87;
inline constexpr std::uint8_t kScanShiftF5 = 88;
inline constexpr std::uint8_t kScanShiftF6 = 89;
inline constexpr std::uint8_t kScanShiftF7 = 90;
inline constexpr std::uint8_t kScanShiftF8 = 91;
inline constexpr std::uint8_t kScanShiftF9 = 92;
inline constexpr std::uint8_t kScanShiftF10 = 93;
inline constexpr std::uint8_t kScanCtrlF1 = 94;
inline constexpr std::uint8_t kScanCtrlF2 = 95;
inline constexpr std::uint8_t kScanCtrlF3 = 96;
inline constexpr std::uint8_t kScanCtrlF4 = 97;
inline constexpr std::uint8_t kScanCtrlF5 = 98;
inline constexpr std::uint8_t kScanCtrlF6 = 99;
inline constexpr std::uint8_t kScanCtrlF7 = 100;
inline constexpr std::uint8_t kScanCtrlF8 = 101;
inline constexpr std::uint8_t kScanCtrlF9 = 102;
inline constexpr std::uint8_t kScanCtrlF10 = 103;
inline constexpr std::uint8_t kScanAltF1 = 104;
inline constexpr std::uint8_t kScanAltF2 = 105;
inline constexpr std::uint8_t kScanAltF3 = 106;
inline constexpr std::uint8_t kScanAltF4 = 107;
inline constexpr std::uint8_t kScanAltF5 = 108;
inline constexpr std::uint8_t kScanAltF6 = 109;
inline constexpr std::uint8_t kScanAltF7 = 110;
inline constexpr std::uint8_t kScanAltF8 = 111;
inline constexpr std::uint8_t kScanAltF9 = 112;
inline constexpr std::uint8_t kScanAltF10 = 113;

inline constexpr std::uint8_t kScanCtrlPrintScreen = 114;
inline constexpr std::uint8_t kScanCtrlLeft = 115;
inline constexpr std::uint8_t kScanCtrlRight = 116;
inline constexpr std::uint8_t kScanCtrlEnd = 117;
inline constexpr std::uint8_t kScanCtrlPageDown = 118;
inline constexpr std::uint8_t kScanCtrlHome = 119;
inline constexpr std::uint8_t kScanAlt1 = 120;  // Alt-1 to Alt-0, Alt-- and Alt-=: 120 to 131
inline constexpr std::uint8_t kScanAltEquals = 131;
inline constexpr std::uint8_t kScanCtrlPageUp = 132;

inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;
inline constexpr std::uint8_t kScanShiftF11 = 135;
inline constexpr std::uint8_t kScanShiftF12 = 136;
inline constexpr std::uint8_t kScanCtrlF11 = 137;
inline constexpr std::uint8_t kScanCtrlF12 = 138;
inline constexpr std::uint8_t kScanAltF11 = 139;
inline constexpr std::uint8_t kScanAltF12 = 140;

inline constexpr std::uint8_t kNoScan = 0;  // the combination gives no key text

}  // namespace duelsort
