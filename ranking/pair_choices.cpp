#include "ranking/pair_choices.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "ranking/journal_notice.hpp"
#include "ranking/list_loading.hpp"
#include "ranking/ranking_sort.hpp"
#include "ranking/routine_codes.hpp"
#include "services/answer_journal.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/print.hpp"
#include "services/run_settings.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

constexpr int kProgressEndColumn = 74;

// The order's name in its journal: none for every pair, so that the journals of that order
// stay what they always were.
std::string_view journal_order_name(PairOrder order) {
  return order == PairOrder::fewest ? "fewest" : "";
}

// Blanks columns 15 to 74 of `row`, then shows `item` there in `foreground` on `background`.
void show_item(int row, const Text& item, int foreground, int background) {
  set_cursor(row, 15);
  print_line(repeat_char(60, 32));
  set_cursor(row, 15);
  set_colours(foreground, background);
  print_line(item);
  set_colours(kLightGrey, kBlack);
}

// "Pair K of N" ("of at most N" where N is the worst case), ending at column 74 in dark grey,
// after blanks as wide as the count's widest text; the cursor goes back where "Enter Choice: "
// left it.
void show_progress(long pair, PairOrder order, long most) {
  const std::string of = order == PairOrder::fewest ? " of at most " : " of ";
  const std::string text = "Pair " + std::to_string(pair) + of + std::to_string(most);
  const auto widest =
      static_cast<int>(text.size() + std::to_string(most).size() - std::to_string(pair).size());
  set_cursor(23, kProgressEndColumn + 1 - widest);
  print_text(repeat_char(widest - static_cast<int>(text.size()), 32));
  set_colours(kDarkGrey, kBlack);
  print_text(Text(text));
  set_colours(kLightGrey, kBlack);
  set_cursor(23, 24);
}

// Polls until A or B (either case) is pressed, or Backspace where an answer can be taken back;
// every other key only blanks five cells of row 15. A wake-up without a key may follow the
// journal's sync, which can fail: row 25 then tells it at once.
Text take_choice_key(bool can_take_back, JournalNotice& notice, std::size_t answers) {
  for (;;) {
    Text key = poll_key();
    for (; texts_equal(key, ""); key = poll_key()) notice.at_pair(answers);
    if (can_take_back && texts_equal(key, kBackspaceKey)) return key;
    Text upper = to_upper(key);
    if (texts_equal(upper, "A") || texts_equal(upper, "B")) return upper;
    set_cursor(15, 24);
    print_line("     ");
  }
}

// The labels of the two choices, on rows 18 and 20.
void show_frame() {
  set_cursor(18, 10);
  set_colours(kLightGrey, kRed);
  print_line(" A:");
  set_cursor(20, 10);
  set_colours(kBlack, kLightGrey);
  print_line(" B:");
  set_colours(kLightGrey, kBlack);
}

// From the pair after `state.answers` to the last one, then each item's tally.
void ask_pairs(RankState& state, const PairSettings& settings, JournalNotice& notice) {
  const auto& texts = state.item_texts;
  const int n = state.item_count;
  const PairOrder order = settings.order;
  std::string& answers = state.answers;
  ItemPair shown;  // the items on rows 18 and 20; 0 for none
  while (const std::optional<ItemPair> pair = next_pair(order, n, answers)) {
    // Row 20 comes anew at every pair of the full order, as row 18 does when its item changes.
    if (pair->a != shown.a) show_item(18, texts[static_cast<size_t>(pair->a)], kRed, kLightGrey);
    if (pair->b != shown.b || order == PairOrder::full) {
      show_item(20, texts[static_cast<size_t>(pair->b)], kWhite, kBlack);
    }
    shown = *pair;
    set_cursor(23, 24);
    print_line("   ");
    set_cursor(23, 10);
    print_text("Enter Choice: ");
    if (settings.progress) {
      show_progress(static_cast<long>(answers.size()) + 1, order, most_answers(order, n));
    }
    notice.at_pair(answers.size());
    const Text key = take_choice_key(settings.undo && !answers.empty(), notice, answers.size());
    if (texts_equal(key, "A") || texts_equal(key, "B")) {
      record_answer(static_cast<char>(key.at(0)));
      answers += static_cast<char>(key.at(0));
    } else if (texts_equal(key, kBackspaceKey)) {
      answers.pop_back();
      take_back_answer();
      shown = {};  // the pair before comes back whole, as it first came
    } else {
      raise_error(kNoCaseMatched);
    }
    notice.after_answer();
  }
  notice.erase();
  const std::vector<int> tallies = tallies_from(order, n, answers);
  for (size_t k = 1; k < tallies.size(); ++k) state.tallies[k] = static_cast<float>(tallies[k]);
}

}  // namespace

PairSettings pair_settings() {
  const RunSettings given = run_settings();
  return {given.fewest_pairs ? PairOrder::fewest : PairOrder::full, given.progress, given.undo};
}

void run_pair_choices(RankState& state, const PairSettings& settings) {
  const SiteScope site(kSiteListFile, routine::kPairChoices);
  show_frame();
  const int n = state.item_count;
  const PairOrder order = settings.order;
  // The journal's answers of this list, if any, now wait ahead of the keyboard.
  begin_answer_journal(std::span<const Text>(state.item_texts).subspan(1, static_cast<size_t>(n)),
                       journal_order_name(order), [order, n](std::string_view answers) {
                         return answers_taken(order, n, answers);
                       });
  state.answers.clear();
  JournalNotice notice(answer_journal_opening());
  ask_pairs(state, settings, notice);
}

void take_back_last_answer(RankState& state, const PairSettings& settings) {
  const SiteScope site(kSiteListFile, routine::kPairChoices);
  restore_loaded_order(state);
  state.answers.pop_back();
  take_back_answer();
  for (int row = 15; row <= 23; ++row) {
    set_cursor(row, 1);
    print_line(state.blank_row);
  }
  show_processing_text(state);
  show_frame();
  JournalNotice notice;
  ask_pairs(state, settings, notice);
}

}  // namespace duelsort
