// Code page 437: a printable glyph for every byte, and a plain ASCII look-alike for each.
#include "host/text/cp437.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace duelsort {
namespace {

TEST(Cp437, EveryByteHasAPrintableGlyph) {
  struct Row {
    std::uint8_t code;
    char32_t code_point;
  };
  const Row rows[] = {
      {0x00, 0x20},   {0x01, 0x263A}, {0x07, 0x2022}, {0x0A, 0x25D9},
      {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x7F, 0x2302}, {0x80, 0x00C7},
      {0x9B, 0x00A2}, {0xB3, 0x2502}, {0xC9, 0x2554}, {0xDB, 0x2588},
      {0xE0, 0x03B1}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  // The unary plus makes the code an int, so a failure prints a number and not a raw character.
  for (const Row& row : rows) EXPECT_EQ(cp437_code_point(row.code), row.code_point) << +row.code;
  // The counter is an int because a std::uint8_t would go from 255 back to 0 and never end the
  // loop.
  for (int code = 0; code < 256; ++code) {
    const char32_t cp = cp437_code_point(static_cast<std::uint8_t>(code));
    // Rules out C0 controls, DEL and the C1 range; 0xA0, the glyph of 0xFF, is the first value
    // allowed above them.
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "control for " << code;
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(cp, static_cast<char32_t>(code));
    }
    const char ascii = cp437_ascii(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << "look-alike for " << code;
  }
}

}  // namespace
}  // namespace duelsort
