/*
 * Shows the output menu and writes the items, in whatever slot order the state holds, to a file, a
 * printer or the screen. run_output_menu loops: menu, key, one listing, then ask_another_output,
 * which either returns for another round or ends the program. The three listings share
 * print_listing_line and differ in target and paging. File and printer both use channel 1, and
 * printer and screen share `line_count`, so a listing that counts lines sets it anew before its
 * first item.
 */
#include "ranking/output_menu.hpp"

#include "ranking/pair_choices.hpp"
#include "ranking/routine_codes.hpp"
#include "ranking/title_and_end.hpp"
#include "ranking/waits.hpp"
#include "services/answer_journal.hpp"
#include "services/channels.hpp"
#include "services/command_tail.hpp"
#include "services/keyboard.hpp"
#include "services/pc_clock.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

// Item lines on a page; the header's five lines are not counted.
constexpr int kLinesPerPage = 49;
constexpr int kLinesPerScreenGroup = 19;

// "Do you want the results to [S]creen (F)ile or (P)rinter", the letters one under another.
void show_menu(const RankState& state) {
  // Row 15 also carries the processing text and ask_another_output's question, so it is blanked
  // before the menu's first line goes there.
  set_cursor(15, 1);
  print_line(state.blank_row);
  set_cursor(15, 22);
  set_colours(kYellow, kBlack);
  print_text("Do you want the results to [");
  set_colours(kLightCyan, kBlack);
  print_text("S");
  set_colours(kYellow, kBlack);
  print_line("]creen");
  // The prompt's 28 characters from column 22 put S in column 50; starting here at 49, and at 46
  // on the next row, puts F and P there too.
  set_cursor(16, 49);
  print_text("(");
  set_colours(kLightCyan, kBlack);
  print_text("F");
  set_colours(kYellow, kBlack);
  print_line(")ile");
  set_cursor(17, 46);
  print_text("or (");
  set_colours(kLightCyan, kBlack);
  print_text("P");
  set_colours(kYellow, kBlack);
  print_line(")rinter");
  set_colours(kLightGrey, kBlack);
  set_cursor(18, 50);
}

// Every key but S, F and P, in either case, and Backspace where it takes an answer back, is
// ignored without a sign.
Text take_menu_key(bool can_take_back) {
  for (;;) {
    // An empty text, a poll without a key, matches none of the tests and simply polls again.
    Text key = poll_key();
    if (can_take_back && texts_equal(key, kBackspaceKey)) return key;
    Text upper = to_upper(key);
    if (texts_equal(upper, "S") || texts_equal(upper, "F") || texts_equal(upper, "P")) {
      return upper;
    }
  }
}

}  // namespace

void print_listing_line(PrintTarget& target, const RankState& state, int item) {
  const auto slot = static_cast<size_t>(item);
  print_picture(target, "###", state.tallies[slot]);
  move_to_column(target, 10);
  print_line(target, state.item_texts[slot]);
}

void run_output_menu(RankState& state, JournalNotice& notice) {
  SiteScope site(kSiteListFile, routine::kOutputMenu);
  for (;;) {
    site.label(kSiteListFile);
    show_menu(state);
    const Text key = take_menu_key(state.menu_takes_back);
    notice.erase();
    if (texts_equal(key, kBackspaceKey)) return;
    // Nothing in this loop sets it again, so Backspace is ignored at every later menu.
    state.menu_takes_back = false;  // an output is made of these answers
    if (texts_equal(key, "F")) {
      list_to_report_file(state);
    } else if (texts_equal(key, "P")) {
      list_to_printer(state);
    } else if (texts_equal(key, "S")) {
      list_to_screen(state);
    } else {
      site.label(kSiteReportAndEnd);
      raise_error(kNoCaseMatched);
    }
    ask_another_output(state);
  }
}

void list_to_report_file(const RankState& state) {
  const SiteScope site(kSiteListFile, routine::kReportFile);
  open_channel("DUELSORT.dat", ChannelMode::output, 1);
  PrintTarget& file = channel_target(1);
  print_line(file, concat_texts("DUELSORT from ", to_upper(state.list_name)));
  print_line(file, "");
  for (int i = 1; i <= state.item_count; ++i) print_listing_line(file, state, i);
  // The channel is closed before the message says that the file is there.
  close_all_channels();
  set_cursor(20, 30);
  set_colours(kBlack, kGreen);
  print_line(" DUELSORT.DAT created ");
  set_colours(kLightGrey, kBlack);
  pause_one_second();
}

// Any command-line text sends the report to the second printer.
void list_to_printer(RankState& state) {
  SiteScope site(kSiteListFile, routine::kPrinter);
  if (texts_equal(command_tail(), "")) {
    site.label(kSiteFirstPrinter);
    open_channel("LPT1:", ChannelMode::output, 1);
  } else {
    site.label(kSiteReportAndEnd);
    open_channel("LPT2:", ChannelMode::output, 1);
  }
  site.label(kSiteReportAndEnd);
  // The header writes to channel 1 itself, so the port must be open by now.
  print_page_header(state);
  PrintTarget& printer = channel_target(1);
  for (int i = 1; i <= state.item_count; ++i) {
    print_listing_line(printer, state, i);
    state.line_count += 1;
    // The count is that of the next line: it starts at 1 and is 50 after 49 items. A list of 60
    // prints 49, a form feed and a new header, then 11.
    if (state.line_count == kLinesPerPage + 1) {
      print_line(printer, char_text(12));
      print_page_header(state);
    }
  }
  // The closing form feed ejects the last page, however short.
  print_line(printer, char_text(12));
  close_all_channels();
}

void print_page_header(RankState& state) {
  const LocalRoutine site(routine::kPageHeader);
  PrintTarget& printer = channel_target(1);
  move_to_column(printer, 36);
  print_line(printer, "DUELSORT");
  print_text(printer, to_upper(state.list_name));
  move_to_column(printer, 70);
  print_line(printer, date_text());
  print_line(printer, "");
  print_line(printer, repeat_first_char(79, "."));
  print_line(printer, "");
  state.line_count = 1;
}

// Groups of 19 lines, each followed by a prompt and a key; the window scrolls, never clears.
void list_to_screen(RankState& state) {
  const SiteScope site(kSiteReportAndEnd, routine::kScreenListing);
  clear_screen();
  // A printer listing may have left another count here.
  state.line_count = 1;
  for (int i = 1; i <= state.item_count; ++i) {
    print_listing_line(console_target(), state, i);
    state.line_count += 1;
    // With 40 items the prompt comes after items 19 and 38; the last two are followed by the
    // closing prompt below.
    if (state.line_count == kLinesPerScreenGroup + 1) {
      print_line("");
      move_to_column(10);
      print_line("Press Any Key to Continue");
      wait_for_any_key(state);
      state.line_count = 1;
    }
  }
  // This last prompt comes for an empty list too.
  set_cursor(24, 1);
  print_text("Press Any Key to Continue  ");
  wait_for_any_key(state);
}

void ask_another_output(RankState& state) {
  const SiteScope site(kSiteReportAndEnd, routine::kAnotherOutput);
  show_title_box();
  set_cursor(15, 22);
  set_colours(kWhite, kBlack);
  print_text("Do you want another output? <Y/N>?  ");
  wait_for_any_key(state);
  // Returning here leaves the answer journal in place for the next round.
  if (texts_equal(to_upper(state.last_key), "Y")) return;
  remove_answer_journal();  // the ranking has been delivered: its answers need not be kept
  finish_program();
}

}  // namespace duelsort
