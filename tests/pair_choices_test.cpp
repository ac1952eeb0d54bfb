// The pair loop on the console model with scripted keys: the progress row, undo, and the tallies
// each order leaves. The screen is taken at every key wait, as the terminal would be shown it.
#include "ranking/pair_choices.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "fake_hosts.hpp"
#include "scripted_keys.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"

namespace duelsort {
namespace {

std::string row_text(const ScreenState& screen, int row, int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) text += static_cast<char>(screen.cell(row, c).code);
  return text;
}

class PairLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    attach_display(&display);
    attach_key_source(&keys, true);
  }
  void TearDown() override {
    attach_key_source(nullptr, true);
    attach_display(nullptr);
  }

  void load(const std::vector<std::string>& items) {
    state.item_count = static_cast<int>(items.size());
    for (size_t k = 0; k < items.size(); ++k) state.item_texts[k + 1] = Text(items[k]);
  }
  void expect_progress(const ScreenState& screen, const std::string& text) {
    const int start = 75 - static_cast<int>(text.size());
    EXPECT_EQ(row_text(screen, 23, start, 74), text);
    EXPECT_EQ(row_text(screen, 23, 24, start - 1),
              std::string(static_cast<size_t>(start - 24), ' '))
        << text;
    for (int c = start; c <= 74; ++c) {
      EXPECT_EQ(screen.cell(23, c).attribute, pc_attribute(kDarkGrey, kBlack)) << text << c;
    }
    EXPECT_EQ(row_text(screen, 23, 10, 23), "Enter Choice: ");
    EXPECT_EQ(screen.row, 23) << "where Enter Choice: left the cursor";
    EXPECT_EQ(screen.column, 24);
  }

  RankState state;
  RecordingDisplay display;  // a screen at every present: one a key wait
  ScriptedKeys keys;
};

TEST_F(PairLoop, TheProgressRowCountsThePairOnTheScreenAndUndoTakesItBack) {
  load({"apple", "banana", "cherry", "date", "elder"});
  // Backspace at the first pair is any key; later it takes the ninth answer back.
  keys.type("\bAAAAAAAAA\bBA");
  run_pair_choices(state, {PairOrder::full, true, true});
  const std::vector<int> pair_shown{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 10};
  ASSERT_EQ(display.frames.size(), pair_shown.size());
  for (size_t k = 0; k < pair_shown.size(); ++k) {
    if (k == 1) continue;
    expect_progress(display.frames[k], "Pair " + std::to_string(pair_shown[k]) + " of 10");
  }
  // The rejected Backspace blanked its five cells of row 15 and left the cursor under them.
  EXPECT_EQ(display.frames[1].cells, display.frames[0].cells);
  EXPECT_EQ(display.frames[1].row, 16);
  EXPECT_EQ(display.frames[1].column, 1);
  // The pair taken back comes again as it first came, a shorter count in the same place.
  EXPECT_EQ(display.frames[11].cells, display.frames[9].cells);
  EXPECT_EQ(row_text(display.frames[11], 18, 15, 20), "cherry");
  EXPECT_EQ(row_text(display.frames[11], 20, 15, 19), "elder");
  // Eight A, then B for (cherry, elder) and A for (date, elder).
  const std::vector<float> tallies(state.tallies.begin() + 1, state.tallies.begin() + 6);
  EXPECT_EQ(tallies, (std::vector<float>{4, 3, 1, 1, 1}));
}

// A user who reads the pair on the console and answers by a hidden order of preference.
class HiddenOrderUser final : public KeySource {
 public:
  explicit HiddenOrderUser(std::string preferred) : preferred_(std::move(preferred)) {}
  KeyWait next_key(KeyPress& key, std::chrono::milliseconds) override {
    const auto place = [this](int row) {
      return preferred_.find(static_cast<char>(console().cell(row, 15).code));
    };
    key = KeyPress::character(place(18) < place(20) ? 'a' : 'b');
    return KeyWait::key;
  }
  void discard() override {}

 private:
  std::string preferred_;
};

TEST_F(PairLoop, TheFewestOrderCountsToItsWorstCaseAndTalliesTheItemsBelow) {
  load({"e", "b", "d", "a", "c"});
  HiddenOrderUser user("abcde");
  attach_key_source(&user, true);
  run_pair_choices(state, {PairOrder::fewest, true, false});
  ASSERT_LE(display.frames.size(), 7u) << "at most 7 answers for 5 items";
  for (size_t k = 0; k < display.frames.size(); ++k) {
    expect_progress(display.frames[k], "Pair " + std::to_string(k + 1) + " of at most 7");
  }
  const std::vector<float> tallies(state.tallies.begin() + 1, state.tallies.begin() + 6);
  EXPECT_EQ(tallies, (std::vector<float>{0, 3, 1, 4, 2}));
}

}  // namespace
}  // namespace duelsort
