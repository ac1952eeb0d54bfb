// The console line input: the PC line editor's keys, echoed on the console at the cursor.
#pragma once

#include "services/text.hpp"

namespace duelsort {

inline constexpr int kMaxLineLength = 255;

// One edited line from the keyboard, echoed on the console at the cursor, ending with a line end.
Text read_console_line();

}  // namespace duelsort
