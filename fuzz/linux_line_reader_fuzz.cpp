// The list-file reader under the Linux file conventions on arbitrary bytes: the items' own bytes,
// joined by their line ends, must give back the file up to its Ctrl-Z (less a leading
// byte-order mark), and each item's text must be what a plain UTF-8 decoder makes of them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/text/cp437.hpp"
#include "list_file_fixture.hpp"

namespace {

using namespace duelsort;

// LF, CR LF and a lone CR end a line; Ctrl-Z or the end of the bytes ends the data.
std::vector<std::string> model_items(std::string data) {
  data = data.substr(0, data.find('\x1a'));
  if (data.starts_with("\xEF\xBB\xBF")) data.erase(0, 3);
  std::vector<std::string> items;
  size_t at = 0;
  while (at < data.size()) {
    std::string item;
    while (at < data.size()) {
      const char b = data[at++];
      if (b == '\r' && at < data.size() && data[at] == '\n') ++at;
      if (b == '\r' || b == '\n') break;
      item += b;
    }
    items.push_back(item);
  }
  return items;
}

// The code page 437 byte whose glyph is `code_point`, by a walk of the glyph table; '?' for none
// and for the glyphs of control codes.
char model_byte(char32_t code_point) {
  for (int code = 0x20; code < 0x100; ++code) {
    if (code != 0x7F && cp437_code_point(static_cast<std::uint8_t>(code)) == code_point) {
      return static_cast<char>(code);
    }
  }
  return '?';
}

// A plain UTF-8 decoder: a character is 2 to 4 bytes of the right pattern whose code point needs
// that many and is neither a surrogate nor past U+10FFFF; any other byte is itself; NUL goes.
std::string model_text(const std::string& own) {
  std::string text;
  for (size_t at = 0; at < own.size();) {
    const auto b = static_cast<unsigned char>(own[at]);
    const size_t length = b >= 0xF0 && b < 0xF8   ? 4
                          : b >= 0xE0 && b < 0xF0 ? 3
                          : b >= 0xC0 && b < 0xE0 ? 2
                                                  : 1;
    char32_t cp = length == 4 ? b & 0x07 : length == 3 ? b & 0x0F : b & 0x1F;
    bool formed = length > 1 && at + length <= own.size();
    for (size_t i = 1; formed && i < length; ++i) {
      const auto c = static_cast<unsigned char>(own[at + i]);
      formed = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    const char32_t least = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0x80;
    formed = formed && cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (formed) {
      text += model_byte(cp);
      at += length;
    } else {
      if (b != 0) text += static_cast<char>(b);
      ++at;
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::make_list_file("/tmp/llXXXXXX");
  set_linux_file_conventions(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 16384) return 0;  // longer lines only test the store's limit
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> own;
  fuzzing::read_list_file(bytes, [&](const Text& item) {
    if (!item.has_own_bytes()) abort();
    if (item.bytes() != model_text(std::string(item.own_bytes()))) abort();
    own.emplace_back(item.own_bytes());
  });
  if (own != model_items(bytes)) abort();
  return 0;
}
