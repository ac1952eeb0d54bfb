// Every test starts from the program's start state, whatever order the tests run in: the
// services are process-wide, and a test that fails half-way must not leak into the next.
#include <gtest/gtest.h>

#include "services/channels.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

struct QuietHost final : LifetimeHost {
  void write_message(std::string_view) override {}
  void write_message_line_end() override {}
  bool streams_are_console() override { return false; }
  void short_wait() override {}
  void discard_typed_keys() override {}
  void wait_for_key_press() override {}
  void bell() override {}
  void restore_console() override {}
};

void reset_services() {
  static QuietHost quiet;
  start_program(quiet);
  try {
    close_all_channels();
  } catch (...) {  // a channel a test left failing is closed all the same
  }
  start_program(quiet);
  attach_display(nullptr);
  attach_key_source(nullptr, true);
  set_clock(nullptr);
  reset_console();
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
