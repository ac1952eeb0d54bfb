// Orders the items by tally, highest first; equal tallies keep their file order.
#pragma once

#include "ranking/rank_state.hpp"

namespace duelsort {

// Sorts slots 1 to item_count in place; each item's text moves with its tally.
void sort_by_tally(RankState& state);

// Puts the items and tallies back in the order they had before the last sort.
void restore_loaded_order(RankState& state);

}  // namespace duelsort
