// Every test starts from the program's start state, whatever order the tests run in: the
// services are process-wide, and a test that fails half-way must not leak into the next.
#include <gtest/gtest.h>

#include "services/process_state.hpp"

namespace duelsort {
namespace {

struct ResetBetweenTests final : ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { reset_process_state(); }
  void OnTestEnd(const ::testing::TestInfo&) override { reset_process_state(); }
};

const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBetweenTests);
  return true;
}();

}  // namespace
}  // namespace duelsort
