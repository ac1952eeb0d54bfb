// Every test starts from the program's start state, whatever order the tests run in: the
// services are process-wide, and a test that fails half-way must not leak into the next. The
// run keeps its state directory (the answer journal's default place) in a scratch directory of
// its own, so that no test reads or leaves a journal in the user's home.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "services/process_state.hpp"

namespace duelsort {
namespace {

struct ResetBetweenTests final : ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { reset_process_state(); }
  void OnTestEnd(const ::testing::TestInfo&) override { reset_process_state(); }
};

struct PrivateStateDirectory final : ::testing::Environment {
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "duelsort-state-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) FAIL() << "no scratch state directory";
    path = pattern;
    ::setenv("XDG_STATE_HOME", path.c_str(), 1);
  }
  void TearDown() override {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string path;
};

const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBetweenTests);
  ::testing::AddGlobalTestEnvironment(new PrivateStateDirectory);
  return true;
}();

}  // namespace
}  // namespace duelsort
