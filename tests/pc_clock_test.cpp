// The PC's date text and seconds counter, read from a clock set by the test, and the system clock
// behind them otherwise.
#include "services/pc_clock.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fake_clock.hpp"

namespace duelsort {
namespace {

TEST(Clock, DateTextAndSecondsCounter) {
  FakeClock fixed;
  set_clock(&fixed);
  const struct {
    LocalTime time;
    std::string date;
    float seconds;
  } cases[] = {
      {{1994, 3, 5, 0, 0, 0, 0}, "03-05-1994", 0.0f},
      {{2001, 12, 31, 12, 0, 0, 50}, "12-31-2001", 43200.5f},
      {{2026, 1, 9, 23, 59, 59, 99}, "01-09-2026", 86399.99f},
      {{1980, 10, 10, 1, 2, 3, 4}, "10-10-1980", 3723.04f},
  };
  for (const auto& c : cases) {
    fixed.set_local_time(c.time);
    EXPECT_EQ(date_text(), Text(c.date));
    EXPECT_EQ(seconds_since_midnight(), c.seconds) << c.date;
  }
  set_clock(nullptr);
  EXPECT_EQ(&clock(), &system_clock());
  EXPECT_EQ(date_text().length(), 10);
}

}  // namespace
}  // namespace duelsort
