// The lines the program writes on standard error, all after the terminal is given back: each
// starts on a line of its own, and none carries a control byte of what a user set or a command
// said, so that no setting can send the terminal an escape sequence.
#pragma once

#include <string>
#include <string_view>

namespace duelsort {

// `text` with each byte below 32 shown as ^@ to ^_ and 127 as ^?; a C1 control in UTF-8 (C2 80
// to C2 9F), which some terminals obey as they obey ESC [, shows as \xC2\xNN, and so does a byte
// of 80 to 9F that is no part of a well-formed UTF-8 character (0x9B is CSI to a terminal of one
// byte a character). `utf8`: the terminal takes UTF-8; otherwise every byte of 80 to 9F shows so.
std::string visible_text(std::string_view text, bool utf8);

// The terminal was given back with its cursor in column 1 or not: a line written to standard
// error on a terminal then starts with a line feed, so that it is not glued to the screen's text.
void note_cursor_left(bool in_first_column);

// One line on standard error, shown by visible_text, a line feed added. A closed or full standard
// error loses it, nothing more.
void write_error_line(std::string_view line);

}  // namespace duelsort
