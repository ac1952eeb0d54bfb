// The program's ends: the end actions, the console given back, and the unwinding to the entry
// point, for every way a run ends (the last answer, END, Ctrl-Break, a fatal error, a signal),
// with the fatal error's message. The run-time errors sit above: they end the program here.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace duelsort {

// Unwinds every end of the program to the entry point, which returns `status`.
struct ProgramExit {
  int status = 0;
};

// What the ends of the program need from the console, keyboard and terminal; wired at start-up.
class LifetimeHost {
 public:
  virtual ~LifetimeHost() = default;
  // Standard output: through the console when it is the console, else plain text.
  virtual void write_message(std::string_view bytes) = 0;
  virtual void write_message_line_end() = 0;
  virtual bool streams_are_console() = 0;  // both standard input and output are the terminal
  virtual void short_wait() = 0;
  virtual void discard_typed_keys() = 0;
  virtual void wait_for_key_press() = 0;
  virtual void restore_console() = 0;  // cursor shown in its first shape, terminal settings back
  // The console line that says why the run ends; a host whose screen nobody sees writes it
  // where a script can read it. Others have shown it already.
  virtual void tell_end_line(std::string_view) {}
};

// The ends with no terminal: they print nothing and wait for nothing. The host before start-up,
// and the one unit tests start with.
LifetimeHost& quiet_lifetime_host();

// No end actions, no end begun, `host` used by every end (start-up, through start_program).
void start_ends(LifetimeHost& host);

void add_end_action(std::function<void()> action);
// Before an end that the screen explains ("Untrapped Error:  53 "): the same line for a run
// with no screen.
void tell_end_line(std::string_view line);
[[noreturn]] void end_program();
// The end for a terminating signal: the end actions and the console restore of end_program(),
// but a failure in them is passed over instead of reported, so nothing can hold the end up.
[[noreturn]] void end_by_signal();
// Ctrl-Break: "*Break*", the end actions, then on the console "Hit any key to return to system"
// and a key press.
[[noreturn]] void break_program();

// After a fatal error: its message ("Device fault in line 10 of module DUELSORT at address
// 0054:0300"; `text` "" is an unprintable error), then the end of a break.
[[noreturn]] void end_with_fatal_error(std::string_view text, int line, std::uint16_t operation,
                                       std::uint16_t routine);

// The host every end uses.
LifetimeHost& lifetime_host();

// An end has begun: no error raised from here on reaches the trap.
bool program_ending();
// A failure while the program ends by a signal: it stops the end action it came from, no more.
struct PassedOver {};
bool ending_by_signal();

}  // namespace duelsort
