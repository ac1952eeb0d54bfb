// For tests that arm the error trap with their own locals.
#pragma once

#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {

// Leaves the error state as a fresh start has it: no trap armed with this test's locals.
struct FreshErrorStateAfter {
  FreshErrorStateAfter() { start_program(quiet_lifetime_host()); }
  ~FreshErrorStateAfter() { start_program(quiet_lifetime_host()); }
};

}  // namespace duelsort
