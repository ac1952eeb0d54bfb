// The output menu, the three ranked reports and the closing question.
#pragma once

#include "ranking/journal_notice.hpp"
#include "ranking/rank_state.hpp"
#include "services/print.hpp"

namespace duelsort {

// Entered at the output menu point; ends the program when no other output is wanted. Returns
// only when Backspace is pressed while `state.menu_takes_back`, which the first output clears.
// What `notice` shows on row 25 goes with the menu's first key.
void run_output_menu(RankState& state, JournalNotice& notice);

void list_to_report_file(const RankState& state);
void list_to_printer(RankState& state);
void list_to_screen(RankState& state);

// The five-line page header on channel 1; starts the page's line count at 1.
void print_page_header(RankState& state);

// Returns on "Y" or "y"; every other key ends the program.
void ask_another_output(RankState& state);

// One listing line: the tally in three columns, blanks to column 10, the item text.
void print_listing_line(PrintTarget& target, const RankState& state, int item);

}  // namespace duelsort
