// The two small waits of the output stage and the error trap.
#pragma once

#include "ranking/rank_state.hpp"

namespace duelsort {

// Waits for any key that gives a key text and keeps it in `last_key`; nothing is echoed.
void wait_for_any_key(RankState& state);

// Holds the screen for one second: one second on the seconds counter, or one second of
// monotonic time when the counter restarts at midnight.
void pause_one_second();

}  // namespace duelsort
