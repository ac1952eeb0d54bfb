// The machine's clock: local date and time of day, monotonic time, and sleeping.
#pragma once

#include <chrono>

namespace duelsort {

struct LocalTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime local_time() = 0;
  virtual std::chrono::steady_clock::time_point monotonic() = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

Clock& system_clock();

}  // namespace duelsort
