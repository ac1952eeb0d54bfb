#include "host/error_lines.hpp"

#include <unistd.h>

#include <cstdio>

#include "host/files.hpp"

namespace duelsort {
namespace {

constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kDelete = 127;
constexpr unsigned char kControlPicture = 64;  // ^A is 1 + 64
constexpr unsigned char kUtf8C1Lead = 0xC2;
constexpr unsigned char kFirstC1 = 0x80;
constexpr unsigned char kLastC1 = 0x9F;

// Whether the cursor stands past column 1 of the terminal that standard error may share.
bool g_mid_line = false;

}  // namespace

std::string visible_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (byte < kFirstPrintable) {
      shown += '^';
      shown += static_cast<char>(byte + kControlPicture);
    } else if (byte == kDelete) {
      shown += "^?";
    } else if (byte == kUtf8C1Lead && next >= kFirstC1 && next <= kLastC1) {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\xC2\\x%02X", next);
      shown += escaped;
      ++i;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

void note_cursor_left(bool in_first_column) {
  g_mid_line = !in_first_column;
}

void write_error_line(std::string_view line) {
  std::string text;
  if (g_mid_line && ::isatty(STDERR_FILENO) == 1) text += '\n';
  g_mid_line = false;
  text += visible_text(line);
  text += '\n';
  size_t written = 0;
  write_fully(STDERR_FILENO, text.data(), text.size(), written);
}

}  // namespace duelsort
