// The 80x25 text console: the model the terminal shows, and its writer.
#pragma once

#include <cstdint>
#include <optional>

#include "host/terminal/screen.hpp"
#include "services/print_target.hpp"

namespace duelsort {

inline constexpr int kWindowRows = 24;  // rows 1 to 24 scroll; row 25 stays

// The screen with the colours the next character is written in and the key line's state.
struct ConsoleState : ScreenState {
  ConsoleState() { rows_marked = true; }

  int foreground = kLightGrey;  // 0 to 31; 16 and up blink
  int background = kBlack;      // 0 to 15; 8 and up show as 0 to 7
  bool key_line_on = false;

  std::uint8_t attribute() const { return pc_attribute(foreground, background); }
};

// The console as it stands; it changes only through the functions below, which keep its
// generation for the display.
const ConsoleState& console();
void reset_console();                   // colours 7 on 0, cursor 1,1, blank cells
void attach_display(Display* display);  // nullptr: the screen lives in memory only
void present_console();                 // before every wait for a key or a line, pause and end
void console_bell();

// The console as a print target (services/print.hpp prints on it).
PrintTarget& console_target();

// The console writer and its line end.
void console_put_char(std::uint8_t code);
void console_new_line();

// The line editor's writes. A character as its picture, control codes included, with the
// writer's wrap and scroll; true when the wrap scrolled the window.
bool console_put_glyph(std::uint8_t code);
// The cursor on a cell, clamped to the screen, without set_cursor's checks and errors.
void console_place_cursor(int row, int column);
// The cursor's look; the display compares it on its own, so the screen's generation stays.
void console_show_cursor(CursorShape shape);

void set_cursor(std::optional<int> row, std::optional<int> column);
void set_colours(std::optional<int> foreground, std::optional<int> background);
void clear_screen();
void show_key_line(bool on);

}  // namespace duelsort
