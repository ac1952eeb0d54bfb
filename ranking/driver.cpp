#include "ranking/driver.hpp"

#include <memory>

#include "ranking/error_trap.hpp"
#include "ranking/journal_notice.hpp"
#include "ranking/list_loading.hpp"
#include "ranking/output_menu.hpp"
#include "ranking/pair_choices.hpp"
#include "ranking/rank_state.hpp"
#include "ranking/ranking_sort.hpp"
#include "ranking/routine_codes.hpp"
#include "ranking/title_and_end.hpp"
#include "services/answer_journal.hpp"
#include "services/console.hpp"
#include "services/print.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

// After the last pair: the list in the order of its tallies. Until an output is made, undo may
// take the last answer back from the menu.
void sort_the_list(RankState& state, const PairSettings& settings) {
  for (int row = 15; row <= 23; ++row) {
    set_cursor(row, 1);
    print_line(state.blank_row);
  }
  set_cursor(15, 33);
  set_colours(kWhite, kGreen);
  print_line(" Sorting List ");
  set_colours(kLightGrey, kBlack);
  sort_by_tally(state);
  state.menu_takes_back = settings.undo && !state.answers.empty();
}

// The stages after the list prompt point, then the output menu; resumed at either point.
void run_flow(RankState& state, ResumePoint point) {
  SiteScope site(kSiteStart, routine::kRunProgram);
  const PairSettings settings = pair_settings();
  if (point == ResumePoint::list_prompt) {
    show_title_box();
    load_item_list(state);
    run_pair_choices(state, settings);
    site.label(kSiteListFile);
    sort_the_list(state, settings);
  }
  // Replayed answers that ended the pairs before one was shown are told with the first menu.
  JournalNotice notice(point == ResumePoint::list_prompt ? answer_journal_opening()
                                                         : JournalOpening{});
  notice.at_menu(state.answers.size());
  for (;;) {
    run_output_menu(state, notice);  // back only when Backspace took the last answer back
    take_back_last_answer(state, settings);
    site.label(kSiteListFile);
    sort_the_list(state, settings);
  }
}

}  // namespace

void run_program() {
  // Some 9 KB: kept off the stack, which a shell may have made as small as 64 KB.
  const auto held = std::make_unique<RankState>();
  RankState& state = *held;
  const SiteScope site(kSiteStart, routine::kRunProgram);
  state.blank_row = repeat_char(78, 32);
  arm_error_trap([&state] { handle_error(state); });
  run_with_error_trap(ResumePoint::list_prompt,
                      [&state](ResumePoint point) { run_flow(state, point); });
}

}  // namespace duelsort
