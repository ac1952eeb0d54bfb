#include "ranking/ranking_sort.hpp"

#include <utility>

#include "ranking/routine_codes.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {

// Neighbour exchanges only on a strictly smaller tally, so equal tallies never pass each other;
// each pass ends where the previous one made its last exchange.
void sort_by_tally(RankState& state) {
  const SiteScope site(kSiteListFile, routine::kSortByTally);
  auto& tallies = state.tallies;
  auto& texts = state.item_texts;
  auto& slots = state.loaded_slot;
  for (int k = 0; k <= state.item_count; ++k) slots[static_cast<size_t>(k)] = k;
  int limit = state.item_count;
  int last_swap = 0;
  do {
    last_swap = 0;
    for (int k = 1; k <= limit - 1; ++k) {
      const auto a = static_cast<size_t>(k);
      if (tallies[a] < tallies[a + 1]) {
        std::swap(tallies[a], tallies[a + 1]);
        swap_texts(texts[a], texts[a + 1]);
        std::swap(slots[a], slots[a + 1]);
        last_swap = k;
      }
    }
    if (last_swap != 0) limit = last_swap;
  } while (last_swap != 0);
}

// Each item is exchanged straight into its loaded slot, texts without copying.
void restore_loaded_order(RankState& state) {
  auto& slots = state.loaded_slot;
  for (int k = 1; k <= state.item_count; ++k) {
    const auto a = static_cast<size_t>(k);
    while (slots[a] != k) {
      const auto b = static_cast<size_t>(slots[a]);
      swap_texts(state.item_texts[a], state.item_texts[b]);
      std::swap(state.tallies[a], state.tallies[b]);
      std::swap(slots[a], slots[b]);
    }
  }
}

}  // namespace duelsort
