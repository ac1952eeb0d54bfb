#include "host/terminal/error_lines.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/terminal/nonblocking_output.hpp"
#include "host/terminal/terminal_profile.hpp"
#include "host/text/utf8.hpp"

namespace duelsort {
namespace {

constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kDelete = 127;
constexpr unsigned char kControlPicture = 64;  // ^A is 1 + 64
constexpr unsigned char kUtf8C1Lead = 0xC2;
constexpr unsigned char kFirstNonAscii = 0x80;  // also the first C1 control
constexpr unsigned char kLastC1 = 0x9F;

// A line longer than kMostShownBytes keeps its start and its end (where a command often says
// why), the mark between them.
constexpr size_t kShownHead = 315;
constexpr size_t kShownTail = 80;
constexpr std::string_view kCutMark = "[...]";
static_assert(kShownHead + kCutMark.size() + kShownTail <= kMostShownBytes, "a cut line fits");

// Whether the cursor stands past column 1 of the terminal that standard error may share.
bool g_mid_line = false;

// The length of the well-formed UTF-8 character that `text` starts with, or 0 (an ASCII byte, a
// stray continuation byte, an overlong form, a surrogate, a character cut short).
size_t utf8_length(std::string_view text) {
  if (text.empty()) return 0;
  const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(text.front()));
  if (lead.length == 0 || text.size() < lead.length) return 0;
  for (size_t i = 1; i < lead.length; ++i) {
    if (!utf8_fits(lead, i, static_cast<unsigned char>(text[i]))) return 0;
  }
  return lead.length;
}

void escape(std::string_view bytes, std::string& shown) {
  for (const char byte : bytes) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(byte));
    shown += escaped;
  }
}

// Appends the shown form of the byte or character that `text` starts with; returns its length.
size_t show_next(std::string_view text, bool utf8, std::string& shown) {
  const auto byte = static_cast<unsigned char>(text.front());
  if (byte < kFirstPrintable) {
    shown += '^';
    shown += static_cast<char>(byte + kControlPicture);
    return 1;
  }
  if (byte == kDelete) {
    shown += "^?";
    return 1;
  }
  if (byte < kFirstNonAscii) {
    shown += static_cast<char>(byte);
    return 1;
  }
  const size_t character = utf8 ? utf8_length(text) : 1;
  // To a terminal of one byte a character 80 to 9F are C1 controls and the rest its letters; to a
  // UTF-8 one a byte of no well-formed character would show as a replacement sign.
  if (utf8 ? character == 0 : byte <= kLastC1) {
    escape(text.substr(0, 1), shown);
    return 1;
  }
  if (!utf8) {
    shown += static_cast<char>(byte);
    return 1;
  }
  const auto second = static_cast<unsigned char>(text[1]);
  if (byte == kUtf8C1Lead && second <= kLastC1) {
    escape(text.substr(0, character), shown);
  } else {
    shown += text.substr(0, character);
  }
  return character;
}

}  // namespace

std::string visible_text(std::string_view text, bool utf8) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) i += show_next(text.substr(i), utf8, shown);
  return shown;
}

std::string shown_line(std::string_view text, bool utf8) {
  std::string shown;
  std::vector<size_t> unit_ends;  // where the shown form of each byte or character ends
  for (size_t i = 0; i < text.size();) {
    i += show_next(text.substr(i), utf8, shown);
    unit_ends.push_back(shown.size());
  }
  if (shown.size() <= kMostShownBytes) return shown;
  // The head up to its budget and the tail within its own, never through a unit's middle.
  const auto head_end = std::upper_bound(unit_ends.begin(), unit_ends.end(), kShownHead);
  const size_t head = head_end == unit_ends.begin() ? 0 : *(head_end - 1);
  const size_t tail =
      *std::lower_bound(unit_ends.begin(), unit_ends.end(), shown.size() - kShownTail);
  return shown.substr(0, head) + std::string(kCutMark) + shown.substr(tail);
}

void note_cursor_left(bool in_first_column) {
  g_mid_line = !in_first_column;
}

void write_error_line(std::string_view line) {
  std::string text;
  if (g_mid_line && ::isatty(STDERR_FILENO) == 1) text += '\n';
  g_mid_line = false;
  text += visible_text(line, locale_is_utf8());
  text += '\n';
  // A standard error that takes nothing (a full pipe nobody reads) holds the program only until
  // a terminating signal comes, and then within the end's limit: what finds no room is lost.
  write_to_stream(STDERR_FILENO, text);
}

}  // namespace duelsort
