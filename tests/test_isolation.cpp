// Every test starts from the program's start state, whatever order the tests run in: the
// services are process-wide, and a test that fails half-way must not leak into the next.
#include <gtest/gtest.h>

#include "services/answer_journal.hpp"
#include "services/channels.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

void reset_services() {
  start_program(quiet_lifetime_host());
  try {
    close_all_channels();
  } catch (...) {  // a channel a test left failing is closed all the same
  }
  start_program(quiet_lifetime_host());
  attach_display(nullptr);
  attach_key_source(nullptr, true);
  set_clock(nullptr);
  reset_console();
  start_answer_journal("");
}

struct ResetBetweenTests final : ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { reset_services(); }
  void OnTestEnd(const ::testing::TestInfo&) override { reset_services(); }
};

const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBetweenTests);
  return true;
}();

}  // namespace
}  // namespace duelsort
