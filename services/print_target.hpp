// The destination of a print operation (the console, a file or a printer channel), apart from
// the print layer so the console can be one without knowing what prints on it.
#pragma once

#include <cstdint>

#include "services/text.hpp"

namespace duelsort {

// A target's width when its lines have no limit (a disk file's): the fit rule never breaks them.
inline constexpr int kNoWidthLimit = 255;

// Every target answers the same four questions.
class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual int column() = 0;  // columns used on the current line; 0 at line start
  virtual int width() = 0;   // columns a line holds, or kNoWidthLimit
  virtual void put_byte(std::uint8_t byte) = 0;
  virtual void end_line() = 0;
  // A text's characters; a file or printer target may put an item's own bytes in their place.
  virtual void put_text(const Text& text) {
    for (const char c : text.bytes()) put_byte(static_cast<std::uint8_t>(c));
  }
};

}  // namespace duelsort
