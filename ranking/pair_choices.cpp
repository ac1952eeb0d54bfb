#include "ranking/pair_choices.hpp"

#include "ranking/routine_codes.hpp"
#include "services/answer_journal.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/print.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

// Blanks columns 15 to 74 of `row`, then shows `item` there in `foreground` on `background`.
void show_item(int row, const Text& item, int foreground, int background) {
  set_cursor(row, 15);
  print_line(repeat_char(60, 32));
  set_cursor(row, 15);
  set_colours(foreground, background);
  print_line(item);
  set_colours(kLightGrey, kBlack);
}

// Polls until A or B (either case) is pressed; every other key only blanks five cells of row 15.
Text take_choice_key() {
  for (;;) {
    Text key = poll_key();
    for (; texts_equal(key, ""); key = poll_key()) answer_journal_idle();
    Text upper = to_upper(key);
    if (texts_equal(upper, "A") || texts_equal(upper, "B")) return upper;
    set_cursor(15, 24);
    print_line("     ");
  }
}

}  // namespace

void run_pair_choices(RankState& state) {
  const SiteScope site(kSiteListFile, routine::kPairChoices);
  set_cursor(18, 10);
  set_colours(kLightGrey, kRed);
  print_line(" A:");
  set_cursor(20, 10);
  set_colours(kBlack, kLightGrey);
  print_line(" B:");
  set_colours(kLightGrey, kBlack);
  auto& texts = state.item_texts;
  // The journal's answers of this list, if any, now wait ahead of the keyboard.
  begin_answer_journal(
      std::span<const Text>(texts).subspan(1, static_cast<size_t>(state.item_count)));
  auto& tallies = state.tallies;
  for (size_t i = 1; i + 1 <= static_cast<size_t>(state.item_count); ++i) {
    show_item(18, texts[i], kRed, kLightGrey);
    for (size_t j = i + 1; j <= static_cast<size_t>(state.item_count); ++j) {
      show_item(20, texts[j], kWhite, kBlack);
      set_cursor(23, 24);
      print_line("   ");
      set_cursor(23, 10);
      print_text("Enter Choice: ");
      const Text key = take_choice_key();
      record_answer(static_cast<char>(key.at(0)));
      if (texts_equal(key, "A")) {
        tallies[i] += 1.0f;
      } else if (texts_equal(key, "B")) {
        tallies[j] += 1.0f;
      } else {
        raise_error(kNoCaseMatched);
      }
    }
  }
}

}  // namespace duelsort
