#include "services/process_state.hpp"

#include "services/answer_journal.hpp"
#include "services/channels.hpp"
#include "services/command_tail.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/pc_clock.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {

void reset_process_state(LifetimeHost& host) {
  // Without a trap or end actions a failing close ends quietly instead of running them.
  start_program(quiet_lifetime_host());
  reset_channels();
  reset_command_tail();
  set_clock(nullptr);
  attach_display(nullptr);
  attach_key_source(nullptr, true);
  reset_console();
  start_answer_journal({});
  start_program(host);
}

}  // namespace duelsort
