/*
 * Looks settings up in the environment afresh on each call; unset and empty read alike.
 */
#include "host/process/settings.hpp"

#include <cstdlib>

namespace duelsort {

std::string setting_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

bool setting_switched_on(const char* name) {
  const std::string value = setting_value(name);
  // The comparison is textual, so "00" and "false" count as on.
  return !value.empty() && value != "0";
}

}  // namespace duelsort
