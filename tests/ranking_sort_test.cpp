/*
 * Checks that sorting a RankState orders its items by tally, highest first, and that the loaded
 * order can be brought back. Most tests build a state from a plain list with state_of, sort it,
 * read it back with items_of and compare both sides as text through describe. Items live in slots
 * 1 to item_count, and the slots outside that range must come through a sort unchanged.
 */
#include "ranking/ranking_sort.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace duelsort {
namespace {

struct Item {
  std::string text;
  float tally;
};

// A state holding `items` in slots 1 to n.
RankState state_of(const std::vector<Item>& items) {
  RankState state;
  // List index k goes to slot k + 1, which leaves slot 0 as the state was built.
  for (size_t k = 0; k < items.size(); ++k) {
    state.item_texts[k + 1] = Text(items[k].text);
    state.tallies[k + 1] = items[k].tally;
  }
  state.item_count = static_cast<int>(items.size());
  return state;
}

std::vector<Item> items_of(const RankState& state) {
  std::vector<Item> items;
  for (int k = 1; k <= state.item_count; ++k) {
    const auto slot = static_cast<size_t>(k);
    items.push_back({std::string(state.item_texts[slot].bytes()), state.tallies[slot]});
  }
  return items;
}

// Tallies are cut to whole numbers here, so two lists that differ only in a fraction would compare
// equal. The cases therefore use whole tallies.
std::string describe(const std::vector<Item>& items) {
  std::string s;
  for (const auto& item : items) s += item.text + "=" + std::to_string(int(item.tally)) + " ";
  return s;
}

struct SortCase {
  const char* name;
  std::vector<Item> input;
  std::vector<Item> expected;
};

TEST(RankingSort, OrdersByTallyHighestFirstKeepingFileOrderAmongEquals) {
  const std::vector<SortCase> cases = {
      {"empty", {}, {}},
      {"one item", {{"only", 0}}, {{"only", 0}}},
      {"all equal",
       {{"a", 2}, {"b", 2}, {"c", 2}, {"d", 2}},
       {{"a", 2}, {"b", 2}, {"c", 2}, {"d", 2}}},
      {"descending",
       {{"a", 3}, {"b", 2}, {"c", 1}, {"d", 0}},
       {{"a", 3}, {"b", 2}, {"c", 1}, {"d", 0}}},
      {"ascending",
       {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}},
       {{"d", 3}, {"c", 2}, {"b", 1}, {"a", 0}}},
      {"stable among ties",
       {{"a", 1}, {"b", 3}, {"c", 1}, {"d", 3}, {"e", 0}, {"f", 1}},
       {{"b", 3}, {"d", 3}, {"a", 1}, {"c", 1}, {"f", 1}, {"e", 0}}},
      {"typical fruit",
       {{"Apple", 1}, {"Banana", 3}, {"Cherry", 0}, {"Date", 2}},
       {{"Banana", 3}, {"Date", 2}, {"Apple", 1}, {"Cherry", 0}}},
  };
  for (const auto& c : cases) {
    RankState state = state_of(c.input);
    sort_by_tally(state);
    EXPECT_EQ(describe(items_of(state)), describe(c.expected)) << c.name;
  }
}

TEST(RankingSort, FullTableOfTwoHundredSortsEveryItemWithItsTally) {
  // Tallies of a full round robin in a scrambled order: every item keeps its own tally.
  RankState state;
  state.item_count = kItemCapacity;
  for (int k = 1; k <= state.item_count; ++k) {
    // 73 and 200 share no factor, so k from 1 to 200 meets each remainder once: k = 1 gives 73, k
    // = 3 gives 19, k = 200 gives 0. This relies on kItemCapacity being 200.
    const int tally = (k * 73) % 200;  // a permutation of 0..199
    state.tallies[static_cast<size_t>(k)] = static_cast<float>(tally);
    state.item_texts[static_cast<size_t>(k)] = Text("item " + std::to_string(tally));
  }
  sort_by_tally(state);
  for (int k = 1; k <= state.item_count; ++k) {
    const auto slot = static_cast<size_t>(k);
    // With tallies 199 down to 0, slot k must hold 200 - k. The text names the same number, so a
    // text parted from its tally shows up.
    ASSERT_EQ(state.tallies[slot], static_cast<float>(200 - k));
    ASSERT_EQ(std::string(state.item_texts[slot].bytes()), "item " + std::to_string(200 - k));
  }
}

// An answer taken back at the output menu puts the list back as it was loaded, ties included,
// however often it was sorted.
TEST(RankingSort, TheLoadedOrderComesBackAfterASort) {
  const std::vector<Item> loaded{{"a", 1}, {"b", 3}, {"c", 1}, {"d", 3}, {"e", 0}, {"f", 2}};
  RankState state = state_of(loaded);
  for (int round = 0; round < 2; ++round) {
    sort_by_tally(state);
    // Without a real change of order, the check after the restore would prove nothing.
    ASSERT_NE(describe(items_of(state)), describe(loaded));
    restore_loaded_order(state);
    EXPECT_EQ(describe(items_of(state)), describe(loaded)) << round;
  }
}

TEST(RankingSort, LeavesTheUnusedSlotsAlone) {
  RankState state = state_of({{"x", 0}, {"y", 5}});
  // Tally 9 beats both counted items, so a sort that ran one slot too far would move this one to
  // the front.
  state.item_texts[3] = Text("beyond the count");
  state.tallies[3] = 9;
  state.item_texts[0] = Text("slot zero");
  sort_by_tally(state);
  EXPECT_EQ(describe(items_of(state)), describe({{"y", 5}, {"x", 0}}));
  EXPECT_EQ(state.item_texts[3].bytes(), "beyond the count");
  EXPECT_EQ(state.tallies[3], 9);
  EXPECT_EQ(state.item_texts[0].bytes(), "slot zero");
}

}  // namespace
}  // namespace duelsort
