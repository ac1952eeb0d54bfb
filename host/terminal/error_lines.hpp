// The lines the program writes on standard error, all after the terminal is given back: each
// starts on a line of its own, and none carries a control byte of what a user set or a command
// said, so that no setting can send the terminal an escape sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace duelsort {

// `text` with each byte below 32 shown as ^@ to ^_ and 127 as ^?. `utf8`: the terminal takes
// UTF-8; a C1 control in it (C2 80 to C2 9F), which some terminals obey as they obey ESC [, shows
// as \xC2\xNN, and so does every byte that is no part of a well-formed UTF-8 character (0x9B
// alone is CSI to some, and the others would show as replacement signs). Otherwise each byte of
// 80 to 9F shows so, and 80 to FF are the terminal's own letters.
std::string visible_text(std::string_view text, bool utf8);

// What a line of a command's own may take on standard error: a few rows, so that an endless one
// cannot push the lines before it and the last screen off the terminal.
inline constexpr std::size_t kMostShownBytes = 400;

// visible_text(text, utf8), and when that is longer than kMostShownBytes its start and its end,
// "[...]" between them for what was cut out. What it gives is shown by visible_text unchanged.
std::string shown_line(std::string_view text, bool utf8);

// The terminal was given back with its cursor in column 1 or not: a line written to standard
// error on a terminal then starts with a line feed, so that it is not glued to the screen's text.
void note_cursor_left(bool in_first_column);

// One line on standard error, shown by visible_text, a line feed added. A closed standard error
// loses it, nothing more; a full one is waited for as standard output is (write_to_stream).
void write_error_line(std::string_view line);

}  // namespace duelsort
