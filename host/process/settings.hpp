// The program's settings in the environment (DUELSORT_LPTn, DUELSORT_PAIRS, ...).
#pragma once

#include <string>

namespace duelsort {

// The value of the setting `name`; "" when it is not set.
std::string setting_value(const char* name);

// A switch is on when it is set, and neither empty nor "0".
bool setting_switched_on(const char* name);

}  // namespace duelsort
