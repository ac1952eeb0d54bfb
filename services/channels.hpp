// Numbered channels on disk files and printer devices, the command tail, the date and the clock.
#pragma once

#include <string>
#include <vector>

#include "host/clock.hpp"
#include "services/console.hpp"
#include "services/text.hpp"

namespace duelsort {

enum class ChannelMode { input, output };

void open_channel(const Text& name, ChannelMode mode, int number);
void close_all_channels();

// The print layer's target for channel `number`: raises 52 when it is not open, 54 for input.
PrintTarget& channel_target(int number);

void channel_put_byte(int number, std::uint8_t byte);
void channel_end_line(int number);
int channel_column(int number);
int channel_width(int number);

// Start-up of the channel service: the command-line arguments, and close_all_channels as an
// end action.
void start_channels(const std::vector<std::string>& arguments);

Text command_tail();
Text date_text();
float seconds_since_midnight();

// The clock behind the date text, the seconds counter and the pause; tests set their own.
void set_clock(Clock* clock);  // nullptr: the system clock
Clock& clock();

}  // namespace duelsort
