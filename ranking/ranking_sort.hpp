// Orders the items by tally, highest first; equal tallies keep their file order.
#pragma once

#include "ranking/rank_state.hpp"

namespace duelsort {

// Sorts slots 1 to item_count in place; each item's text moves with its tally.
void sort_by_tally(RankState& state);

}  // namespace duelsort
