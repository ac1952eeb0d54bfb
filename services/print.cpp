/*
 * Formats texts and numbers and writes them to a PrintTarget. Texts and plain numbers pass through
 * apply_fit_rule() before they are written, while pictures go out without it.
 */
#include "services/print.hpp"

#include <cmath>
#include <cstdio>

namespace duelsort {
namespace {

// Before a text item: a text that does not fit in what is left of the line starts a new one.
void apply_fit_rule(PrintTarget& target, size_t length) {
  if (length == 0) return;
  const int width = target.width();
  if (width == kNoWidthLimit) return;
  const int column = target.column();
  // Columns count from 0: at width 80 and column 75, five characters fit and six do not. At column
  // 0 no line is ended, however long the text.
  const bool fits = length < 256 && static_cast<int>(length) <= width - column;
  if (!fits && column > 0) target.end_line();
}

void put_bytes(PrintTarget& target, std::string_view bytes) {
  for (char c : bytes) target.put_byte(static_cast<std::uint8_t>(c));
}

}  // namespace

void print_text(PrintTarget& target, const Text& text) {
  apply_fit_rule(target, text.bytes().size());
  target.put_text(text);
}

void print_line(PrintTarget& target, const Text& text) {
  print_text(target, text);
  target.end_line();
}

void print_number_line(PrintTarget& target, int value) {
  const std::string text = number_text(value);
  apply_fit_rule(target, text.size());
  put_bytes(target, text);
  target.end_line();
}

void move_to_column(PrintTarget& target, int n) {
  const int width = target.width();
  // Columns past the width wrap: at width 80, n = 85 gives 84 % 80 = 4. A target already beyond
  // that goes to the next line.
  const int wanted = ((n < 1 ? 1 : n) - 1) % width;
  int column = target.column();
  if (column > wanted) {
    target.end_line();
    column = 0;
  }
  for (; column < wanted; ++column) target.put_byte(32);
}

void print_picture(PrintTarget& target, const Text& picture, float value) {
  put_bytes(target, picture_text(picture.bytes(), value));
}

std::string picture_text(std::string_view picture, float value) {
  size_t places = 0;
  for (char c : picture) places += c == '#' ? 1 : 0;
  const double whole = std::round(static_cast<double>(value));  // halves away from zero
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.0f", std::fabs(whole));
  // The sign takes a place: "###" makes " -5" of -5 and "%1234" of 1234. -0.4 rounds to zero and
  // gets no sign.
  std::string text = (whole < 0 ? "-" : "") + std::string(digits);
  if (text.size() < places) return std::string(places - text.size(), ' ') + text;
  if (text.size() > places) return "%" + text;
  return text;
}

std::string number_text(int value) {
  // Widened before negating, so the smallest int works where long is wider.
  const long magnitude = value < 0 ? -static_cast<long>(value) : value;
  return (value < 0 ? "-" : " ") + std::to_string(magnitude) + " ";
}

}  // namespace duelsort
