// What makes a UTF-8 character well formed, for the readers of outside bytes: the key decoder
// and the lines for standard error.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duelsort {

inline constexpr std::uint8_t kUtf8ContinuationLow = 0x80;
inline constexpr std::uint8_t kUtf8ContinuationHigh = 0xBF;

// What a first byte says of the character it begins.
struct Utf8Lead {
  std::size_t length = 0;  // the character's bytes; 0: no well-formed character begins so
  // The second byte's range, which rules out overlong forms, surrogates and code points past
  // U+10FFFF; every later byte is a plain continuation byte.
  std::uint8_t second_low = kUtf8ContinuationLow;
  std::uint8_t second_high = kUtf8ContinuationHigh;
};

constexpr Utf8Lead utf8_lead(std::uint8_t byte) {
  Utf8Lead lead;
  if (byte >= 0xC2 && byte <= 0xDF) {
    lead.length = 2;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    lead.length = 3;
    if (byte == 0xE0) lead.second_low = 0xA0;
    if (byte == 0xED) lead.second_high = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    lead.length = 4;
    if (byte == 0xF0) lead.second_low = 0x90;
    if (byte == 0xF4) lead.second_high = 0x8F;
  }
  return lead;
}

// Whether `byte` may stand at `position` (1 for the second byte) of the character `lead` begins.
constexpr bool utf8_fits(const Utf8Lead& lead, std::size_t position, std::uint8_t byte) {
  const std::uint8_t low = position == 1 ? lead.second_low : kUtf8ContinuationLow;
  const std::uint8_t high = position == 1 ? lead.second_high : kUtf8ContinuationHigh;
  return byte >= low && byte <= high;
}

}  // namespace duelsort
