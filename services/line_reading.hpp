// Lines and bytes read from an input channel, through the channel's buffer.
#pragma once

#include "services/text.hpp"

namespace duelsort {

// Line input from an input channel: CR LF or a lone CR ends a line, a lone LF does not, NUL is
// dropped, and a Ctrl-Z or the end of the file ends the data. 62 when no data is left.
// Under the Linux file conventions (channels.hpp) LF ends a line too, a UTF-8 byte-order mark
// that starts the data is dropped, and a line is the code page 437 text of its characters
// (cp437_character) with the bytes the file held beside it as its own.
Text read_channel_line(int channel);

// What the data read by the PC's rules has held so far, line ends included: a line feed, a
// carriage return, a well-formed UTF-8 character of more than one byte.
struct PcLinesSeen {
  bool line_feed = false;
  bool carriage_return = false;
  bool multibyte_utf8 = false;
};
PcLinesSeen pc_lines_seen(int channel);
// Whether the channel's data has ended; costs at most one byte of look-ahead.
bool channel_at_end(int channel);

// Test hooks, below: the program reads a channel only by lines.
inline constexpr int kEndOfData = -1;
// The next byte of an input channel, or kEndOfData.
int channel_get_byte(int channel);
// Gives back the byte that channel_get_byte has just delivered.
void channel_unget_byte(int channel);

}  // namespace duelsort
