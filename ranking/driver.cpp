#include "ranking/driver.hpp"

#include <string>

#include "ranking/error_trap.hpp"
#include "ranking/list_loading.hpp"
#include "ranking/output_menu.hpp"
#include "ranking/pair_choices.hpp"
#include "ranking/rank_state.hpp"
#include "ranking/ranking_sort.hpp"
#include "services/console.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

// One line of the title box: `left`, the 37 inner characters, `right`.
Text box_line(int left, const std::string& inner, int right) {
  std::string line(1, static_cast<char>(left));
  line += inner;
  line += static_cast<char>(right);
  return Text(line);
}

// The 37 inner characters of a box line: `words` after `left_blanks` blanks.
std::string inner(int left_blanks, const std::string& words) {
  std::string s(static_cast<size_t>(left_blanks), ' ');
  s += words;
  s.resize(37, ' ');
  return s;
}

// The stages after the list prompt point, then the output menu; resumed at either point.
void run_flow(RankState& state, ResumePoint point) {
  SiteScope site(kSiteStart, routine::kRunProgram);
  if (point == ResumePoint::list_prompt) {
    show_title_box();
    load_item_list(state);
    run_pair_choices(state);
    site.label(kSiteListFile);
    for (int row = 15; row <= 23; ++row) {
      set_cursor(row, 1);
      print_line(state.blank_row);
    }
    set_cursor(15, 33);
    set_colours(15, 2);
    print_line(" Sorting List ");
    set_colours(7, 0);
    sort_by_tally(state);
  }
  run_output_menu(state);
}

}  // namespace

void run_program() {
  RankState state;
  const SiteScope site(kSiteStart, routine::kRunProgram);
  state.blank_row = repeat_char(78, 32);
  arm_error_trap([&state] { handle_error(state); });
  run_with_error_trap(ResumePoint::list_prompt,
                      [&state](ResumePoint point) { run_flow(state, point); });
}

void show_title_box() {
  const LocalRoutine site(routine::kShowTitleBox);
  constexpr int kTopLeft = 201, kHorizontal = 205, kTopRight = 187;
  constexpr int kVertical = 186, kBottomLeft = 200, kBottomRight = 188;
  const std::string blank = inner(0, "");
  const Text lines[11] = {
      box_line(kTopLeft, std::string(37, static_cast<char>(kHorizontal)), kTopRight),
      box_line(kVertical, blank, kVertical),
      box_line(kVertical, blank, kVertical),
      box_line(kVertical, blank, kVertical),
      box_line(kVertical, inner(9, "Pair Choice Ordering"), kVertical),
      box_line(kVertical, blank, kVertical),
      box_line(kVertical, blank, kVertical),
      box_line(kVertical, blank, kVertical),
      box_line(kVertical, inner(12, "A. Pell Norvin"), kVertical),
      box_line(kVertical, inner(13, "Quarry Falls"), kVertical),
      box_line(kBottomLeft, std::string(37, static_cast<char>(kHorizontal)), kBottomRight),
  };
  clear_screen();
  set_cursor(2, 1);
  set_colours(9, 0);
  for (const Text& line : lines) {
    move_to_column(21);
    print_line(line);
  }
  set_colours(15, 0);
  set_cursor(3, 35);
  print_text("DUELSORT.EXE");
  set_colours(15, 4);
  set_cursor(4, 38);
  print_text(" 1.02 ");
  set_colours(10, 0);
  set_cursor(8, 32);
  print_text("Freely Distributed");
  set_colours(7, 0);
}

void finish_program() {
  const SiteScope site(kSiteSecondPrinter, routine::kFinishProgram);
  clear_screen();
  set_cursor(12, 36);
  print_line("DUELSORT");
  end_program();
}

}  // namespace duelsort
