// The PC's date and time of day: the date text, the seconds counter, and the clock behind them
// and the one-second pause.
#pragma once

#include "host/process/clock.hpp"
#include "services/text.hpp"

namespace duelsort {

Text date_text();  // MM-DD-YYYY
float seconds_since_midnight();

// The clock behind the date text, the seconds counter and the pause; tests set their own.
void set_clock(Clock* clock);  // nullptr: the system clock
Clock& clock();

}  // namespace duelsort
