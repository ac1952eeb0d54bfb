// Lines and bytes read from an input channel, through the channel's buffer.
#pragma once

#include "services/text.hpp"

namespace duelsort {

// Line input from an input channel: CR LF or a lone CR ends a line, a lone LF does not, NUL is
// dropped, and a Ctrl-Z or the end of the file ends the data. 62 when no data is left.
Text read_channel_line(int channel);
// Whether the channel's data has ended; costs at most one byte of look-ahead.
bool channel_at_end(int channel);

// Test hooks, below: the program reads a channel only by lines.
inline constexpr int kEndOfData = -1;
// The next byte of an input channel, or kEndOfData.
int channel_get_byte(int channel);
// Gives back the byte that channel_get_byte has just delivered.
void channel_unget_byte(int channel);

}  // namespace duelsort
