// Every unordered pair of items shown once as choice A and choice B.
#pragma once

#include "ranking/rank_state.hpp"

namespace duelsort {

// Shows the pairs (1,2), (1,3), ..., (n-1,n) and adds one point to the chosen item's tally.
void run_pair_choices(RankState& state);

}  // namespace duelsort
