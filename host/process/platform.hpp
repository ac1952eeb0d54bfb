// The interfaces that only some systems have, each beside the POSIX form used where it is missing.
// A DUELSORT_PORTABLE build takes the POSIX form of every one, whatever the system offers, so that
// the program other systems get is built and tested here too. Which optional interfaces exist is
// found by the build (cmake/Platform.cmake) or by the system's own macros.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <string>

namespace duelsort {

#ifdef DUELSORT_PORTABLE
inline constexpr bool kPortableBuild = true;
#else
inline constexpr bool kPortableBuild = false;
#endif

// Errno values for a drive with no medium in it and for one whose medium it cannot read; -1,
// which no call sets, where the system has no name for them.
#if defined(ENOMEDIUM) && !defined(DUELSORT_PORTABLE)
inline constexpr int kNoMediumError = ENOMEDIUM;
#else
inline constexpr int kNoMediumError = -1;
#endif
#if defined(EMEDIUMTYPE) && !defined(DUELSORT_PORTABLE)
inline constexpr int kWrongMediumError = EMEDIUMTYPE;
#else
inline constexpr int kWrongMediumError = -1;
#endif

// Whether /proc shows every process's state and process group, as Linux's does.
#if defined(__linux__) && !defined(DUELSORT_PORTABLE)
inline constexpr bool kProcessFiles = true;
#else
inline constexpr bool kProcessFiles = false;
#endif

// Whether anything of process group `group` may still run once its leader is reaped, as /proc
// shows it; true wherever that cannot be told (no /proc, a process that cannot be looked at).
bool process_group_may_run(pid_t group);

// The signals' wake-up: an eventfd (one descriptor for both ends) where there is one, else a
// self-pipe. Both ends are non-blocking and close on exec; both -1 when none could be made.
struct WakeupEnds {
  int read = -1;
  int write = -1;
};
WakeupEnds open_wakeup();
void poke_wakeup(int write_end);  // makes the read end readable; async-signal-safe, keeps errno
void drain_wakeup(int read_end);  // takes every poke so far

// A pipe whose two ends close on exec (pipe2, or pipe and fcntl); 0 or errno.
int open_pipe(int ends[2]);

// A view of a pipe's readers, taken through its write end just before that end is closed, where
// the system gives one (Linux: /proc and inotify); its descriptors are non-blocking and close on
// exec.
#if defined(__linux__) && !defined(DUELSORT_PORTABLE)
inline constexpr bool kPipeReaderViews = true;
#else
inline constexpr bool kPipeReaderViews = false;
#endif
struct PipeReaderView {
  int unread = -1;         // a read end of our own, for pipe_unread_bytes(); -1 for none
  int closed = -1;         // readable once the pipe's last other read end is closed; -1 for none
  bool no_reader = false;  // it had no reader left already
};
PipeReaderView view_pipe_readers(int write_end);
// How many bytes wait unread in the pipe that `fd` is an end of; -1 where that cannot be told.
int pipe_unread_bytes(int fd);

// Writes the file's data to the disk (fdatasync, or fsync where it is missing); 0 or errno.
int sync_file_data(int fd);

// Takes back the SIGPIPE that a write just raised, blocked, for this thread (sigtimedwait, or
// sigwait once sigpending shows it), so that it is never delivered once unblocked.
void discard_pending_sigpipe();

// A descriptor that becomes readable when child `pid` ends (a pidfd), or -1 where the system
// gives none: the caller then looks for the end at a pace of its own.
int process_end_fd(pid_t pid);

// The range of real-time signals, first > last where there are none.
int first_realtime_signal();
int last_realtime_signal();

// Tells a parallel-port printer's driver to report paper-out and off-line instead of waiting for
// them, where the driver can; nothing for any other descriptor.
void report_printer_faults(int fd);

// Starts `path` with `argv` and the environment in a session of its own, so that it has no
// controlling terminal and can neither write on the screen nor stop on the keyboard: `input` as its
// standard input, /dev/null as its standard output, `errors` as its standard error, no other
// descriptor of ours (not even one opened without close-on-exec), every signal at its default and
// none blocked. posix_spawn with POSIX_SPAWN_SETSID where the system has it, else fork, setsid and
// exec. 0 with the child's id in `pid` (its process group and session have that id too), or errno.
int spawn_in_own_session(const char* path, char* const argv[], int input, int errors, pid_t& pid);

// terminfo's calls, taking const names whatever the curses headers declare; TerminfoEntry
// (host/terminal/terminfo_entry.hpp) makes its entry current around each. Each gives what its call
// gives: a string, nullptr for a name the entry lacks and (char*)-1 for one that is no string; a
// number, -1 or -2; a flag, 1, 0 or -1.
int terminfo_setup(const char* term, int fd, int* status);
const char* terminfo_string_value(const char* name);
int terminfo_number(const char* name);
int terminfo_flag(const char* name);

// A terminfo string capability with its one parameter filled in (tiparm, or tparm where ncurses
// is older); "" when it cannot be.
std::string terminfo_with_parameter(const std::string& capability, int value);

}  // namespace duelsort
