// The ranking logic's error handler: where each error number and site sends the program.
#include "ranking/error_trap.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fake_clock.hpp"
#include "fresh_error_state.hpp"
#include "ranking/rank_state.hpp"
#include "services/console.hpp"
#include "services/pc_clock.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

// The characters of `row` from `column` on, as far as `length`.
std::string screen_text(int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c)
    text += static_cast<char>(console().cell(row, c).code);
  return text;
}

TEST(HandleError, SendsEachNumberAndSiteWhereItBelongs) {
  enum Outcome { list_prompt, output_menu, untrapped };
  struct Row {
    int number;
    int site;
    Outcome outcome;
    const char* message;  // row 20, 23 or 1 afterwards
  };
  // The pairs show that neither value decides alone: 53 returns to the list prompt from the list
  // file but is untrapped at the start, and 27 leads to the output menu from the report but is
  // untrapped at the list file.
  const Row rows[] = {
      {kFileNotFound, kSiteListFile, list_prompt, " File Not Found "},
      {kSubscriptOutOfRange, kSiteListFile, list_prompt, " Over 200 Items "},
      {kFileNotFound, kSiteStart, untrapped, "Untrapped Error:  53 "},
      {kFileNotFound, kSiteReportAndEnd, untrapped, "Untrapped Error:  53 "},
      {kDeviceFault, kSiteFirstPrinter, output_menu, ""},
      {kOutOfPaper, kSiteReportAndEnd, output_menu, ""},
      {kOutOfPaper, kSiteListFile, untrapped, "Untrapped Error:  27 "},
      {kDeviceTimeout, kSiteReportAndEnd, untrapped, "Untrapped Error:  24 "},
      {kDeviceIoError, kSiteFirstPrinter, untrapped, "Untrapped Error:  57 "},
      {kInputPastEnd, kSiteStart, untrapped, "Untrapped Error:  62 "},
  };
  using std::chrono::milliseconds;
  for (const Row& row : rows) {
    FakeClock fake(milliseconds(10 * 3600000), milliseconds(10));
    set_clock(&fake);
    const FreshErrorStateAfter fresh;
    // Clears what the row before left on the screen, so its message cannot satisfy this row's
    // checks.
    reset_console();
    RankState state;
    state.blank_row = repeat_char(78, 32);
    // The handler refers to this pass's state, which is gone at the end of the pass, so it is
    // armed anew for each row.
    arm_error_trap([&state] { handle_error(state); });
    bool raised = false;
    Outcome outcome = untrapped;
    try {
      // The body runs again with the point the handler chose. `raised` lets only the first run
      // raise the error; the second records where it was sent.
      run_with_error_trap(ResumePoint::list_prompt, [&](ResumePoint point) {
        if (!raised) {
          raised = true;
          const SiteScope site(row.site, 0);
          raise_error(row.number);
        }
        outcome = point == ResumePoint::list_prompt ? list_prompt : output_menu;
      });
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, 0);
      outcome = untrapped;
    }
    // The fake clock goes out of scope with this pass, so it is taken out of use first.
    set_clock(nullptr);
    EXPECT_EQ(outcome, row.outcome) << row.number << " at " << row.site;
    const std::string text = row.message;
    if (row.outcome == list_prompt) {
      // Both messages are 16 characters long and fill columns 32 to 47.
      EXPECT_EQ(screen_text(20, 32, 16), text);
      EXPECT_GE(fake.elapsed(), milliseconds(990)) << "the message stays for a second";
    } else if (row.outcome == output_menu) {
      EXPECT_EQ(screen_text(23, 1, 80), std::string(80, ' ')) << "row 23 blanked again";
      // The row is blank again by now, so the time that passed is the only trace that something
      // was held on the screen.
      EXPECT_GE(fake.elapsed(), milliseconds(990));
    } else {
      EXPECT_EQ(screen_text(1, 1, static_cast<int>(text.size())), text);
    }
  }
}

}  // namespace
}  // namespace duelsort
