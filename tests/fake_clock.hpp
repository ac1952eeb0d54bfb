// A clock for tests: the time of day runs from where it is set, in steps of `tick`, wrapping at
// midnight; every sleep moves it on at once, and nothing waits.
#pragma once

#include <chrono>

#include "host/process/clock.hpp"

namespace duelsort {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::chrono::milliseconds start_of_day = std::chrono::milliseconds(0),
                     std::chrono::milliseconds tick = std::chrono::milliseconds(10))
      : start_(start_of_day), tick_(tick) {}

  // From now on the date of `time`, and its time of day as the start.
  void set_local_time(const LocalTime& time) {
    date_ = time;
    start_ = std::chrono::hours(time.hour) + std::chrono::minutes(time.minute) +
             std::chrono::seconds(time.second) + std::chrono::milliseconds(time.hundredths * 10);
    elapsed_ = std::chrono::milliseconds(0);
  }

  LocalTime local_time() override {
    auto ms = (start_ + elapsed_) % std::chrono::hours(24);
    ms -= ms % tick_;  // a coarse counter only shows whole ticks
    const auto count = ms.count();
    LocalTime t = date_;
    t.hour = static_cast<int>(count / 3600000);
    t.minute = static_cast<int>(count / 60000 % 60);
    t.second = static_cast<int>(count / 1000 % 60);
    t.hundredths = static_cast<int>(count / 10 % 100);
    return t;
  }
  std::chrono::steady_clock::time_point monotonic() override {
    return std::chrono::steady_clock::time_point(elapsed_);
  }
  void sleep_for(std::chrono::milliseconds d) override {
    elapsed_ += d;
    ++sleeps;
  }
  std::chrono::milliseconds elapsed() const { return elapsed_; }
  int sleeps = 0;

 private:
  LocalTime date_;
  std::chrono::milliseconds start_, tick_;
  std::chrono::milliseconds elapsed_{0};
};

}  // namespace duelsort
