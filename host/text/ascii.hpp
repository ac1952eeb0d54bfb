// ASCII: the line-end bytes, and case folding: only a to z change, every other byte (and so
// every code page 437 letter) stays as it is, the way the PC's own upper-casing works.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace duelsort {

// Carriage return and line feed, the bytes that end the lines of lists, reports and printers.
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kLineFeed = 10;

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ascii_upper(c);
  return upper;
}

}  // namespace duelsort
