// The print layer: texts, numbers and pictures put on a target (the console, a file or a
// printer channel) under the fit rule, and the number texts it prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/console.hpp"
#include "services/print_target.hpp"
#include "services/text.hpp"

namespace duelsort {

void print_text(PrintTarget& target, const Text& text);
void print_line(PrintTarget& target, const Text& text);
void print_number_line(PrintTarget& target, int value);
void move_to_column(PrintTarget& target, int n);
void print_picture(PrintTarget& target, const Text& picture, float value);

// The same on the console.
inline void print_text(const Text& text) {
  print_text(console_target(), text);
}
inline void print_line(const Text& text) {
  print_line(console_target(), text);
}
inline void print_number_line(int value) {
  print_number_line(console_target(), value);
}
inline void move_to_column(int n) {
  move_to_column(console_target(), n);
}
inline void print_picture(const Text& picture, float value) {
  print_picture(console_target(), picture, value);
}

// The characters a numeric picture of `picture` makes of `value`.
std::string picture_text(std::string_view picture, float value);
// " 5 ", "-12 ": the sign position, the digits and one blank.
std::string number_text(int value);

}  // namespace duelsort
