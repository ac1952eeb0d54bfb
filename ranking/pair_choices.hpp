// Pairs of items shown one at a time as choice A and choice B: every unordered pair once, or
// the fewest pairs a merge-insertion sort needs.
#pragma once

#include "ranking/pair_order.hpp"
#include "ranking/rank_state.hpp"

namespace duelsort {

struct PairSettings {
  PairOrder order = PairOrder::full;  // DUELSORT_PAIRS=fewest for the fewest
  bool progress = false;              // DUELSORT_PROGRESS: "Pair K of N" on row 23
  bool undo = false;                  // DUELSORT_UNDO: Backspace takes the last answer back
};

// The settings in the environment.
PairSettings pair_settings();

// Shows the pairs the order asks, from the first to the last, and sets each item's tally from
// the answers: in the full order (1,2), (1,3), ..., (n-1,n), one point to the chosen item.
void run_pair_choices(RankState& state, const PairSettings& settings = {});

}  // namespace duelsort
