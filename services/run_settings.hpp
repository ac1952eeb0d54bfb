// The settings a user gives in the environment to change how the pairs are asked.
#pragma once

namespace duelsort {

struct RunSettings {
  bool fewest_pairs = false;  // DUELSORT_PAIRS=fewest, exactly that word
  bool progress = false;      // DUELSORT_PROGRESS switched on
  bool undo = false;          // DUELSORT_UNDO switched on
};

// Read anew at every call; a switch is on when it is set, and neither empty nor "0".
RunSettings run_settings();

}  // namespace duelsort
