/*
 * Packs three environment lookups into a RunSettings, whose field order the braces must follow.
 */
#include "services/run_settings.hpp"

#include "host/process/settings.hpp"

namespace duelsort {

RunSettings run_settings() {
  return {setting_value("DUELSORT_PAIRS") == "fewest", setting_switched_on("DUELSORT_PROGRESS"),
          setting_switched_on("DUELSORT_UNDO")};
}

}  // namespace duelsort
