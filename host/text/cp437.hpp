// Code page 437 glyphs on a host terminal: the Unicode character of each byte and back, and an
// ASCII look-alike for terminals whose locale is not UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// One character of a text as Linux writes it, at `at` of `bytes`: a well-formed UTF-8 character
// of several bytes stands for its code page 437 byte, as the keyboard takes it ('?' for one that
// has none, or whose byte is a control code's glyph); any other byte stands for itself.
struct Cp437Character {
  std::size_t length = 1;  // the bytes it takes, 1 to 4
  std::uint8_t code = 0;
  bool multibyte = false;  // a UTF-8 character of more than one byte
};
Cp437Character cp437_character(std::string_view bytes, std::size_t at);

// The code page 437 text that `bytes` stand for, character by character.
std::string cp437_text(std::string_view bytes);

// `code` as UTF-8 through the glyph table; a control code (below 32) stays the byte it is, so
// that line ends and form feeds keep their meaning.
void append_code_as_utf8(std::string& out, std::uint8_t code);

}  // namespace duelsort
