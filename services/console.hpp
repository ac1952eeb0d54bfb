// The 80x25 text console (the model the terminal shows) and the print layer on its targets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/screen.hpp"
#include "services/text.hpp"

namespace duelsort {

inline constexpr int kWindowRows = 24;  // rows 1 to 24 scroll; row 25 stays

// The screen with the colours the next character is written in and the key line's state.
struct ConsoleState : ScreenState {
  int foreground = kLightGrey;  // 0 to 31; 16 and up blink
  int background = kBlack;      // 0 to 15; 8 and up show as 0 to 7
  bool key_line_on = false;

  std::uint8_t attribute() const { return pc_attribute(foreground, background); }
};

ConsoleState& console();
void reset_console();                   // colours 7 on 0, cursor 1,1, blank cells
void attach_display(Display* display);  // nullptr: the screen lives in memory only
void present_console();                 // before every wait for a key or a line, pause and end
void console_bell();

// The destination of a print operation. Every target answers the same four questions.
class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual int column() = 0;  // columns used on the current line; 0 at line start
  virtual int width() = 0;   // 255 means no limit
  virtual void put_byte(std::uint8_t byte) = 0;
  virtual void end_line() = 0;
};

PrintTarget& console_target();

// The console writer and its line end.
void console_put_char(std::uint8_t code);
void console_new_line();

void set_cursor(std::optional<int> row, std::optional<int> column);
void set_colours(std::optional<int> foreground, std::optional<int> background);
void clear_screen();
void show_key_line(bool on);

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

Text char_text(int code);
Text repeat_char(int count, int code);
Text repeat_first_char(int count, const Text& text);

}  // namespace duelsort
