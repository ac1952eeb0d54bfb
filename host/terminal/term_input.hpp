// A key as a terminal reports it, before it is a PC key press: the terminal's name for the key
// and its modifiers. The key tables of the decoder and of terminfo are written in it.
#pragma once

#include <cstdint>

namespace duelsort {

// The keys a terminal names; with modifier bits they map to PC key presses.
enum class TermKey : std::uint8_t {
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  home,
  up,
  page_up,
  left,
  right,
  end,
  down,
  page_down,
  insert,
  del,
  begin,
  back_tab,
  print_screen,
  pause,
  character,
};

inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kAlt = 2;
inline constexpr std::uint8_t kCtrl = 4;
inline constexpr std::uint8_t kAllModifiers = kShift | kAlt | kCtrl;
// Terminals send the modifiers as the number 1 + the bits (in CSI parameters and in terminfo's
// extended key names): 2 to this one when any is held.
inline constexpr int kLastModifierNumber = 1 + kAllModifiers;

// A key as the terminal reports it; `ch` is used only for TermKey::character.
struct TermInput {
  TermKey key = TermKey::character;
  std::uint8_t modifiers = 0;
  std::uint8_t ch = 0;
  friend constexpr bool operator==(const TermInput&, const TermInput&) = default;
};

// What the key tables are written in: a named key with its modifiers, and a character key.
constexpr TermInput key_input(TermKey key, std::uint8_t modifiers = 0) {
  return {key, modifiers, 0};
}
constexpr TermInput char_input(char c) {
  return {TermKey::character, 0, static_cast<std::uint8_t>(c)};
}

}  // namespace duelsort
