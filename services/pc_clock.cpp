#include "services/pc_clock.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace duelsort {
namespace {

Clock*& clock_in_use() {
  static Clock* replacement = nullptr;
  return replacement;
}

}  // namespace

Text date_text() {
  const LocalTime now = clock().local_time();
  // Years outside 0 to 9999 never come from a real clock; they keep the text at 10 characters.
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", std::clamp(now.month, 0, 99),
                std::clamp(now.day, 0, 99), std::clamp(now.year, 0, 9999));
  return Text(std::string_view(text));
}

float seconds_since_midnight() {
  const LocalTime now = clock().local_time();
  const double seconds =
      now.hour * 3600.0 + now.minute * 60.0 + now.second + now.hundredths / 100.0;
  return static_cast<float>(seconds);
}

void set_clock(Clock* replacement) {
  clock_in_use() = replacement;
}

Clock& clock() {
  return clock_in_use() ? *clock_in_use() : system_clock();
}

}  // namespace duelsort
