/*
 * Serves the Clock interface from the system's wall clock, steady clock and thread sleep, through
 * one stateless object that system_clock() hands out.
 */
#include "host/process/clock.hpp"

#include <sys/time.h>

#include <ctime>
#include <thread>

namespace duelsort {
namespace {

class SystemClock final : public Clock {
 public:
  LocalTime local_time() override {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm_year counts from 1900 and tm_mon from 0; microseconds are cut to hundredths, so 999999
    // gives 99, not 100.
    return LocalTime{local.tm_year + 1900,
                     local.tm_mon + 1,
                     local.tm_mday,
                     local.tm_hour,
                     local.tm_min,
                     local.tm_sec,
                     static_cast<int>(now.tv_usec / 10000)};
  }
  std::chrono::steady_clock::time_point monotonic() override {
    return std::chrono::steady_clock::now();
  }
  void sleep_for(std::chrono::milliseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

}  // namespace

Clock& system_clock() {
  // Built on the first call, so even another file's static initializer can use it.
  static SystemClock clock;
  return clock;
}

}  // namespace duelsort
