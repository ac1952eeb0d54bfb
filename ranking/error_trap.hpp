// The program's single error handler.
#pragma once

#include "ranking/rank_state.hpp"

namespace duelsort {

// Entered by the trap for every run-time error; resumes at the list prompt or the output menu,
// or ends the program with "Untrapped Error: " and the number.
[[noreturn]] void handle_error(RankState& state);

}  // namespace duelsort
