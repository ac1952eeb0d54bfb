/*
 * Runs the error trap and the ways a program can end against a recording host. Each test arms a
 * handler or leaves the trap unset, raises errors, and then checks the error number and site, the
 * text sent to the host and its counts of key waits and restores. Both an error on its way to the
 * handler (RaisedError) and the end of the program (ProgramExit) are thrown, so a test can catch
 * either and go on checking.
 */
#include "services/runtime_errors.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fake_hosts.hpp"
#include "services/program_lifetime.hpp"

namespace duelsort {
namespace {

struct RuntimeErrorsTest : ::testing::Test {
  RecordingHost host;
  void SetUp() override { start_program(host); }
};

TEST_F(RuntimeErrorsTest, OutOfRangeNumbersRaise5) {
  // The trap has to be armed for RaisedError: with none set, raise_error ends the program instead.
  arm_error_trap([] {});
  EXPECT_THROW(raise_error(0), RaisedError);
  EXPECT_EQ(error_number(), 5);
  EXPECT_THROW(raise_error(256), RaisedError);
  EXPECT_EQ(error_number(), 5);
}

TEST_F(RuntimeErrorsTest, DeliveryResumeAndSites) {
  std::vector<std::pair<int, int>> delivered;
  arm_error_trap([&] {
    delivered.emplace_back(error_number(), error_site());
    // The size already counts this delivery: 57 makes it 1 and goes back to list_prompt, 53 makes
    // it 2 and goes on to output_menu.
    resume_at(delivered.size() < 2 ? ResumePoint::list_prompt : ResumePoint::output_menu);
  });
  std::vector<ResumePoint> entered;
  run_with_error_trap(ResumePoint::list_prompt, [&](ResumePoint point) {
    entered.push_back(point);
    SiteScope site(kSiteStart, 0x100);
    if (point == ResumePoint::output_menu) return;
    {
      const LocalRoutine title_box(0x200);  // a local routine reports 10 from any caller
      // Raised on the first pass only, so the second gets past this block, where the local
      // routine's 10 no longer applies, and fails with 53 at the label's site, 1.
      if (entered.size() == 1) raise_error(57);
    }
    site.label(kSiteListFile);
    raise_error(53);
  });
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0], std::make_pair(57, 10));
  EXPECT_EQ(delivered[1], std::make_pair(53, 1));
  EXPECT_EQ(entered, (std::vector{ResumePoint::list_prompt, ResumePoint::list_prompt,
                                  ResumePoint::output_menu}));
  EXPECT_EQ(error_number(), 0);
  EXPECT_FALSE(error_state().handler_active);
}

TEST_F(RuntimeErrorsTest, ErrorInsideTheHandlerTakesTheFatalPath) {
  host.console = true;
  int end_actions = 0;
  add_end_action([&] { ++end_actions; });
  arm_error_trap([] {
    const LocalRoutine handler(0x0300);
    raise_error(kDeviceIoError, 0x0054);
  });
  const SiteScope site(kSiteListFile, 0x0100);
  EXPECT_THROW(run_with_error_trap(ResumePoint::list_prompt, [](ResumePoint) { raise_error(53); }),
               ProgramExit);
  EXPECT_EQ(host.out,
            "\nDevice I/O error in line 10 of module DUELSORT at address 0054:0300\n"
            "\nHit any key to return to system\n");
  EXPECT_EQ(end_actions, 1);
  EXPECT_EQ(host.key_waits, 1);
  EXPECT_EQ(host.discards, 1);
  EXPECT_EQ(host.restores, 1);
}

TEST_F(RuntimeErrorsTest, UnprintableErrorWithoutATrapAndNoKeyPromptOffTheConsole) {
  // With no SiteScope open, the line and the offset are both 0; only the segment is given.
  EXPECT_THROW(raise_error(39, 0x0010), ProgramExit);
  EXPECT_EQ(host.out, "\nUnprintable error in line 0 of module DUELSORT at address 0010:0000\n");
  EXPECT_EQ(host.key_waits, 0);
}

TEST_F(RuntimeErrorsTest, EndsRunEndActionsOnceAndExitZero) {
  int closes = 0;
  add_end_action([&] { ++closes; });
  arm_error_trap([] { end_program(); });
  try {
    run_with_error_trap(ResumePoint::list_prompt, [](ResumePoint) { raise_error(52); });
    FAIL() << "the program did not end";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(host.out, "");  // a normal end prints nothing, even from the handler

  host.console = true;
  try {
    break_program();
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(host.out, "*Break*\nHit any key to return to system\n");
}

TEST_F(RuntimeErrorsTest, ResumeWithoutAnErrorRaises20) {
  arm_error_trap([] {});
  EXPECT_THROW(resume_at(ResumePoint::output_menu), RaisedError);
  EXPECT_EQ(error_number(), 20);
}

TEST_F(RuntimeErrorsTest, ErrorDuringAnEndActionStillEnds) {
  add_end_action([] { raise_error(kDiskFull); });
  int later = 0;
  // Added after the failing action, so it runs only if the end carries on past the error.
  add_end_action([&] { ++later; });
  EXPECT_THROW(end_program(), ProgramExit);
  EXPECT_EQ(later, 1);
  EXPECT_NE(host.out.find("Disk full in line 0"), std::string::npos);
}

// Once a break or a fatal error is ending the program, nothing more reaches the handler.
TEST_F(RuntimeErrorsTest, ErrorWhileEndingAfterABreakTakesTheFatalPath) {
  host.console = true;
  add_end_action([] { raise_error(kDiskFull, 0x0054); });
  // A handler that ran would throw ProgramExit too, so the exception alone cannot tell the two
  // paths apart.
  bool handler_entered = false;
  arm_error_trap([&] {
    handler_entered = true;
    end_program();
  });
  EXPECT_THROW(run_with_error_trap(ResumePoint::list_prompt,
                                   [](ResumePoint) {
                                     const SiteScope site(kSiteStart, 0x0100);
                                     break_program();
                                   }),
               ProgramExit);
  EXPECT_FALSE(handler_entered);
  // Offset 0100 belongs to the SiteScope around break_program, still open while the end actions
  // run. The break and the fatal error share one key prompt.
  EXPECT_EQ(host.out,
            "*Break*\nDisk full in line 0 of module DUELSORT at address 0054:0100\n"
            "\nHit any key to return to system\n");
  EXPECT_EQ(host.restores, 1);
}

}  // namespace
}  // namespace duelsort
