// The process-wide state of the services, listed in one place, and the one reset that puts all
// of it back to the program's start state: the console session calls it at start-up, the unit
// tests before and after every test.
//
// - services/console.cpp: the console (cells, cursor, colours, key line) and its display
// - services/keyboard.cpp: the key source, the rules it is read by, the look-ahead key, the keys
//   typed ahead and the due work with its time
// - services/channels.cpp: the channel table (open channels, printer columns, the last list file)
// - services/command_tail.cpp: the arguments after the program's name
// - services/pc_clock.cpp: the clock behind the date, the seconds and the pause
// - services/runtime_errors.cpp: the error state, trap and site
// - services/program_lifetime.cpp: the end actions, the ends' host, whether an end has begun
// - services/answer_journal.cpp: the answer journal's file and what it has written
// - services/text.cpp: the text store
//
// The text store is not reset: it counts the texts alive, and it empties as they go. The host
// keeps four of its own, which this reset leaves alone (doc/design.md lists them): the signal
// flags with the responder and emergency restore (host/process/signals.cpp), the copy of the
// terminal that the crash path restores (host/terminal/terminal.cpp), the key source a write's wait
// reads (host/terminal/nonblocking_output.cpp) and the cursor left mid-row
// (host/terminal/error_lines.cpp).
#pragma once

#include "services/program_lifetime.hpp"

namespace duelsort {

// No channel open (their errors dropped), a blank console on no display, no key source, the
// system clock, the journal off, no error, no trap, no end actions, and `host` for the ends.
void reset_process_state(LifetimeHost& host = quiet_lifetime_host());

}  // namespace duelsort
