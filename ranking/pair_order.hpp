// The order the pairs are asked in. A run's answers are its whole state: the next pair is a pure
// function of the list's size and the answers given so far, in either order, so the journal
// keeps that sequence, its replay gives it back, undo drops its last answer and progress counts
// it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace duelsort {

enum class PairOrder {
  full,    // every pair once: (1,2), (1,3), ..., (n-1,n)
  fewest,  // the pairs a merge-insertion sort asks, one at a time
};

// Answers are 'A' (choice A preferred) and 'B', one a pair, in the order the pairs came.
inline constexpr char kAnswerA = 'A';
inline constexpr char kAnswerB = 'B';

struct ItemPair {
  int a = 0;  // choice A, always the item that stands earlier in the list
  int b = 0;
  bool operator==(const ItemPair&) const = default;
};

// The pair the order asks after `answers`; none once they complete the ranking.
std::optional<ItemPair> next_pair(PairOrder order, int item_count, std::string_view answers);

// How many of `answers` the order takes before its ranking is complete: all of them when it
// needs more.
std::size_t answers_taken(PairOrder order, int item_count, std::string_view answers);

// The most answers the order can need: n(n-1)/2, or the sum over k = 1..n of ceil(log2(3k/4)).
long most_answers(PairOrder order, int item_count);

// The tallies of a complete ranking, item k's in slot k (slot 0 unused): in the full order the
// times the item was chosen, in the fewest order the number of items ranked below it.
std::vector<int> tallies_from(PairOrder order, int item_count, std::string_view answers);

}  // namespace duelsort
