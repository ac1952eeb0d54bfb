// The one-second pause on a fake clock: it lasts a second on a fine or a coarse counter and
// across midnight, and it sleeps between its readings.
#include "ranking/waits.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "fake_clock.hpp"
#include "services/pc_clock.hpp"

namespace duelsort {
namespace {

TEST(PauseOneSecond, EndsAfterOneSecondSleepingBetweenReadings) {
  using std::chrono::milliseconds;
  struct Row {
    const char* name;
    milliseconds start_of_day;
    milliseconds tick;
  };
  const Row rows[] = {
      {"fine counter", milliseconds(12 * 3600000 + 340), milliseconds(10)},
      {"coarse counter", milliseconds(8 * 3600000 + 10), milliseconds(55)},
      {"across midnight", milliseconds(24 * 3600000 - 400), milliseconds(10)},
      {"last hundredth", milliseconds(24 * 3600000 - 10), milliseconds(10)},
  };
  for (const Row& row : rows) {
    FakeClock fake(row.start_of_day, row.tick);
    set_clock(&fake);
    pause_one_second();
    set_clock(nullptr);
    EXPECT_GE(fake.elapsed(), milliseconds(940)) << row.name;
    EXPECT_LE(fake.elapsed(), milliseconds(1100)) << row.name;
    EXPECT_GE(fake.sleeps, 10) << row.name << ": the pause must sleep, not spin";
  }
}

}  // namespace
}  // namespace duelsort
