#include "host/error_lines.hpp"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "host/signals.hpp"

namespace duelsort {
namespace {

constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kDelete = 127;
constexpr unsigned char kControlPicture = 64;  // ^A is 1 + 64
constexpr unsigned char kUtf8C1Lead = 0xC2;
constexpr unsigned char kFirstC1 = 0x80;
constexpr unsigned char kLastC1 = 0x9F;

constexpr std::chrono::milliseconds kWaitWithoutLimit{-1};
constexpr std::chrono::milliseconds kNoWait{0};

// Whether the cursor stands past column 1 of the terminal that standard error may share.
bool g_mid_line = false;

// A standard error that takes nothing (a full pipe nobody reads) holds the program only until a
// terminating signal comes; while one is ending it, what finds no room is lost. Each part fits
// a pipe's atomic write, so that a write after the wait never blocks on a pipe.
void write_when_ready(std::string_view text) {
  for (size_t done = 0; done < text.size();) {
    const auto wait = terminating_signal() != 0 ? kNoWait : kWaitWithoutLimit;
    if (!wait_for_fd(STDERR_FILENO, POLLOUT, wait)) return;
    const size_t part = std::min<size_t>(text.size() - done, PIPE_BUF);
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, part);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // closed, or gone: the line is lost, nothing more
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string visible_text(std::string_view text, [[maybe_unused]] bool utf8) {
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
  text += visible_text(line, true);
  text += '\n';
  write_when_ready(text);
}

}  // namespace duelsort
