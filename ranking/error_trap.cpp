/*
 * Turns a run-time error into one of three outcomes, chosen by its number and the site label it
 * was raised under. A list the user can correct leads back to the prompt, a printer fault back to
 * the menu, and anything else ends the program with its number. No path returns to the code that
 * failed.
 */
#include "ranking/error_trap.hpp"

#include "ranking/routine_codes.hpp"
#include "ranking/waits.hpp"
#include "services/channels.hpp"
#include "services/console.hpp"
#include "services/item_capacity.hpp"
#include "services/print.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

constexpr const char* kUntrappedError = "Untrapped Error: ";
static_assert(kItemCapacity == 200, "the message for a list too long names the capacity");

// A list the user can correct: bell, the message on row 20 for a second, the prompt again.
[[noreturn]] void back_to_list_prompt(const Text& message) {
  console_bell();
  set_cursor(20, 32);
  set_colours(kWhite, kRed);
  print_line(message);
  set_colours(kLightGrey, kBlack);
  pause_one_second();
  resume_at(ResumePoint::list_prompt);
}

[[noreturn]] void back_to_output_menu(const RankState& state) {
  set_cursor(23, 31);
  set_colours(kWhite, kRed);
  print_line(" Printer Not Ready ");
  set_colours(kLightGrey, kBlack);
  pause_one_second();
  // Wiped by hand, as the menu redraws only rows 15 to 18; the list prompt needs no such step,
  // because show_title_box clears the screen.
  set_cursor(23, 1);
  print_line(state.blank_row);
  close_all_channels();
  resume_at(ResumePoint::output_menu);
}

}  // namespace

void handle_error(RankState& state) {
  const LocalRoutine site(routine::kHandleError);
  const int number = error_number();
  const int where = error_site();
  if (number == kFileNotFound && where == kSiteListFile) back_to_list_prompt(" File Not Found ");
  if (number == kSubscriptOutOfRange && where == kSiteListFile) {
    back_to_list_prompt(" Over 200 Items ");
  }
  // The first label covers opening LPT1:, the second opening LPT2: and the writing to either; a
  // fault under another label falls through to the end.
  if ((number == kDeviceFault || number == kOutOfPaper) &&
      (where == kSiteFirstPrinter || where == kSiteReportAndEnd)) {
    back_to_output_menu(state);
  }
  clear_screen();
  print_text(kUntrappedError);
  print_number_line(number);
  // Plain bytes, not a text: the text store may be what failed.
  tell_end_line(std::string(kUntrappedError) + number_text(number));
  end_program();
}

}  // namespace duelsort
