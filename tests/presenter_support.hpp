// For the presenter's tests: the terminal size the whole screen fits, and a text put on the
// screen's cells.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/terminal/screen.hpp"
#include "host/terminal/terminal.hpp"

namespace duelsort {

inline constexpr TerminalSize kFits{25, 80};

// Puts `text` from `row`, `column` on in `attribute`, as the console would.
inline void put(ScreenState& s, int row, int column, std::string_view text,
                std::uint8_t attribute) {
  for (char ch : text) s.cell(row, column++) = Cell{static_cast<std::uint8_t>(ch), attribute};
}

}  // namespace duelsort
