// Code page 437 glyphs on a host terminal: the Unicode character of each byte and back, and an
// ASCII look-alike for terminals whose locale is not UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace duelsort {

// The code point of the glyph the PC screen shows for `code`; 0x00 gives a blank.
char32_t cp437_code_point(std::uint8_t code);

// The code page 437 byte for a Unicode code point (typed or pasted); 0 when it has none.
std::uint8_t cp437_from_unicode(char32_t code_point);

// A printable ASCII character that looks like the glyph: box lines as + - |, letters without
// their accents, '?' where nothing is close.
char cp437_ascii(std::uint8_t code);

// Appends the glyph of `code` in UTF-8 (or its ASCII look-alike); never a control byte.
void append_glyph(std::string& out, std::uint8_t code, bool utf8);

// Appends `code_point` as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace duelsort
