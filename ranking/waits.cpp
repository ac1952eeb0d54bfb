#include "ranking/waits.hpp"

#include <chrono>

#include "ranking/routine_codes.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/pc_clock.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

// Short enough that the pause ends within a frame of its second, long enough to cost no CPU.
constexpr std::chrono::milliseconds kPauseStep{10};

}  // namespace

void wait_for_any_key(RankState& state) {
  const LocalRoutine site(routine::kWaitForAnyKey);
  state.last_key = poll_key();
  while (texts_equal(state.last_key, "")) state.last_key = poll_key();
}

void pause_one_second() {
  const LocalRoutine site(routine::kPauseOneSecond);
  present_console();
  Clock& c = clock();
  const auto started = c.monotonic();
  const float t = seconds_since_midnight();
  while (seconds_since_midnight() < t + 1.0f) {
    // The counter starts again at 0 at midnight; the monotonic second still ends the pause.
    if (c.monotonic() - started >= std::chrono::seconds(1)) break;
    idle_for(kPauseStep);
  }
}

}  // namespace duelsort
