// Shows the screen on the host terminal: each present sends only what changed since the
// last frame, in one write.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/screen.hpp"
#include "host/terminal/terminal.hpp"
#include "host/terminal/terminal_profile.hpp"

namespace duelsort {

// What the terminal shows, as far as the presenter knows.
struct SentScreen {
  bool valid = false;  // false: the next frame clears and writes every cell
  ScreenCells cells{};
  int row = 0;  // terminal cursor; 0 when not known (after column 80 was written)
  int column = 0;
  int attribute = -1;                  // attribute of the SGR in force; -1 when not known
  int cursor = -1;                     // CursorShape last sent; -1 when not known
  int cursor_colour = -1;              // PC colour the cursor was given; -1: none or not known
  std::optional<TerminalSize> notice;  // the terminal size the too-small notice was written for
  // The generation of the last frame, where its screen marks the rows it changes: a row marked
  // no later is shown as it stands. None: every row is compared.
  std::optional<std::uint64_t> marked_generation;
};

// Appends to `out` the bytes that bring the terminal from `sent` to `screen` and updates `sent`.
// `size` none: the terminal's size is not known and taken as large enough.
void render_frame(const ScreenState& screen, const TerminalProfile& profile,
                  std::optional<TerminalSize> size, SentScreen& sent, std::string& out);

// Appends the move of the terminal cursor to the console cursor, shown or not.
void park_cursor(const ScreenState& screen, SentScreen& sent, std::string& out);

// The one line shown instead of the screen on a terminal smaller than 80x25.
std::string size_notice(TerminalSize size);

// SGR 0, the default cursor shape and colour, the cursor shown and the keypad in its normal mode:
// what every end leaves behind.
std::string reset_sequence(const TerminalProfile& profile);

class Presenter final : public Display {
 public:
  Presenter(Terminal& terminal, TerminalProfile profile);

  void present(const ScreenState& screen) override;
  void bell(const ScreenState& screen) override;
  // A hidden cursor is left where the last change was written; before the terminal is given
  // back it goes to the console cursor, where the shell's prompt is to follow. True when it is
  // known to stand in column 1 there (a too-small terminal's notice leaves it anywhere).
  bool park_cursor();

  void redraw_fully();  // the next present clears the terminal and writes every cell
  // The terminal's own cursor colour as it told it (cursor_colour_query): from now on the cursor
  // takes its cell's colour, and the end gives this one back.
  void take_own_cursor_colour(std::string_view colour);
  // Runs once, when a write finds that the terminal has gone.
  void on_terminal_gone(std::function<void()> action) { on_gone_ = std::move(action); }
  const TerminalProfile& profile() const { return profile_; }

 private:
  void render(const ScreenState& screen);
  void send();
  void colour_shown_cursor();  // the cursor of the last frame, where it shows

  Terminal& terminal_;
  TerminalProfile profile_;
  SentScreen sent_;
  std::optional<TerminalSize> size_;
  std::string buffer_;
  std::optional<ScreenState> shown_;  // the screen the last frame showed, none before the first
  std::string emergency_park_;        // the move the crash path makes to the console cursor
  unsigned seen_resizes_ = 0;
  unsigned seen_continues_ = 0;
  bool measured_ = false;
  bool gone_reported_ = false;
  bool sending_ = false;     // a frame's write is under way (and may be reading keys meanwhile)
  bool colour_due_ = false;  // the cursor's colour became known during that write
  std::function<void()> on_gone_;
};

}  // namespace duelsort
