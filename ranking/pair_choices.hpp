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

// The key text of Backspace, which takes an answer back where undo is on.
inline constexpr const char* kBackspaceKey = "\b";

// The settings in the environment.
PairSettings pair_settings();

// Shows the pairs the order asks, from the first to the last, and sets each item's tally from
// the answers: in the full order (1,2), (1,3), ..., (n-1,n), one point to the chosen item.
// The answers are kept in `state.answers`, and in the answer journal, which begins here.
void run_pair_choices(RankState& state, const PairSettings& settings = {});

// Backspace at the output menu: the list goes back to its loaded order, the last answer is taken
// back and its pair comes again as it first came, with the screen's other rows; the pairs then
// go on to the last one as before.
void take_back_last_answer(RankState& state, const PairSettings& settings);

}  // namespace duelsort
