// Signals: handlers only set flags and wake a descriptor; the main flow does the work.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace duelsort {

// Installs the handlers, the signals' wake-up descriptor and the crash path's own stack. Returns
// what could not be set up, a line each for standard error once the terminal is back (none when
// nothing failed): the program runs on without it.
std::vector<std::string> install_signal_handlers();

// Readable once any handled signal has arrived; a wait for input polls it beside the input.
int signal_wakeup_fd();
void drain_signal_wakeup();

// A SIGINT arrived since the last call: it stands for Ctrl-Break.
bool take_break_request();

// What the main flow does about the signals that arrived; wired once at start-up.
class SignalResponder {
 public:
  virtual ~SignalResponder() = default;
  // A terminating signal (SIGTERM, SIGHUP, SIGQUIT or any other whose default ends the process):
  // run every end action and restore the terminal (the normal end unwinds to the entry point,
  // which then raises `signal_number` again).
  [[noreturn]] virtual void terminate(int signal_number) = 0;
  virtual void release_terminal() = 0;  // SIGTSTP: give the terminal back before stopping
  // After any SIGCONT, the program's own stop's or another's (SIGSTOP): raw mode and the
  // program's modes again, and a full redraw. Does nothing once the end gave the terminal back.
  virtual void retake_terminal() = 0;
  virtual void redraw() = 0;  // SIGWINCH: present again at the new size
};

void set_signal_responder(SignalResponder* responder);

// Acts on every signal flag that is set (not on SIGINT: see take_break_request). Every wait that
// wakes on signal_wakeup_fd() calls it after drain_signal_wakeup(); it may not return when a
// terminating signal arrived.
void handle_pending_signals();

// Counters that grow with each SIGWINCH and each SIGCONT; a display compares them with what it saw.
unsigned resize_count();
unsigned continue_count();

// The terminating signal that ended the run, or 0; the entry point raises it again after the end.
int terminating_signal();
// Raises `terminating_signal()` with its default action; returns only when there is none.
void reraise_terminating_signal();

// The wait of every host operation that is not a key wait (an opening, a list or device read, a
// printer write, a printer command's end): until `fd` (or -1 for none) is ready for `events`
// (POLLIN, POLLOUT), or `timeout` has passed (negative: no limit), acting meanwhile on each signal
// that arrives, as a key wait does, so a terminating signal ends the program from here. While a
// terminating signal is ending the program it acts on none and never waits: the end goes on.
// True when the descriptor is ready (a hang-up or an error counts: the next call reports it).
bool wait_for_fd(int fd, short events, std::chrono::milliseconds timeout);
inline constexpr std::chrono::milliseconds kWaitWithoutLimit{-1};
// The same for up to kMostWatched descriptors at once (-1 for none): each entry's revents says
// what is ready. True when any is.
inline constexpr std::size_t kMostWatched = 3;
bool wait_for_fds(std::span<pollfd> watched, std::chrono::milliseconds timeout);

// What a write's wait for room acts on: every signal (standard output and error), or only the
// terminating ones (the terminal, on which acting on a resize or a stop would draw; those wait
// for the next wait).
enum class SignalsActedOn { all, terminating_only };

// The wait for room of a write to the terminal, standard output or standard error: until `fd`
// takes bytes again (true; a hang-up or an error counts), acting meanwhile on the signals as
// wait_for_fd does, so a terminating signal ends the program from here. While a terminating
// signal is ending the program, every such wait together lasts at most kEndingWriteLimit from
// the signal: then false, and the bytes are dropped, so that nothing that takes no bytes holds
// the end up.
inline constexpr std::chrono::milliseconds kEndingWriteLimit{300};
bool wait_for_room(int fd, SignalsActedOn acted_on);

// The same wait, which also ends when `input_fd` (-1: none) has bytes to read or `limit` has
// passed (negative: no limit), so that the terminal's input can be read while a frame waits.
// given_up: what wait_for_room's false means.
enum class RoomWait { room, input, limit, given_up };
RoomWait wait_for_room_or_input(int fd, SignalsActedOn acted_on, int input_fd,
                                std::chrono::milliseconds limit);

// A hang-up of the terminal seen before its SIGHUP (the end of its input, a write refused with
// EIO): the program ends as SIGHUP ends it. Returns when it cannot: SIGHUP was ignored at start
// (nohup), or the program is ending already.
void take_hang_up();

// Called from the crash handlers (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS, SIGTRAP);
// async-signal-safe.
using EmergencyRestore = void (*)();
void set_emergency_restore(EmergencyRestore restore);

}  // namespace duelsort
