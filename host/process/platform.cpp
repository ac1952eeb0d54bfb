#include "host/process/platform.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>

#if defined(DUELSORT_HAVE_EVENTFD)
#include <sys/eventfd.h>
#endif
#if defined(__linux__) && !defined(DUELSORT_PORTABLE)
#include <linux/lp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#define DUELSORT_LINUX_INTERFACES 1
#endif

extern char** environ;

namespace duelsort {
namespace {

[[maybe_unused]] bool set_descriptor_flags(int fd, bool nonblocking) {
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return false;
  return !nonblocking || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

// Both ends of a new pipe, closing on exec and, when asked, non-blocking; 0 or errno.
int make_pipe(int ends[2], bool nonblocking) {
#if defined(DUELSORT_HAVE_PIPE2)
  return ::pipe2(ends, O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)) == 0 ? 0 : errno;
#else
  // Another thread's fork could take the ends before their flags are set; this program spawns
  // only from its one thread.
  if (::pipe(ends) != 0) return errno;
  if (set_descriptor_flags(ends[0], nonblocking) && set_descriptor_flags(ends[1], nonblocking)) {
    return 0;
  }
  const int error = errno;
  ::close(ends[0]);
  ::close(ends[1]);
  return error;
#endif
}

}  // namespace

WakeupEnds open_wakeup() {
#if defined(DUELSORT_HAVE_EVENTFD)
  // One descriptor, not a pipe's two: with descriptors nearly used up the waits still wake.
  const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return {fd, fd};
#else
  int ends[2];
  if (make_pipe(ends, true) != 0) return {};
  return {ends[0], ends[1]};
#endif
}

void poke_wakeup(int write_end) {
  if (write_end < 0) return;
  const int saved = errno;
#if defined(DUELSORT_HAVE_EVENTFD)
  const std::uint64_t one = 1;
#else
  const char one = 1;  // a full pipe is readable already: a write that fails loses nothing
#endif
  [[maybe_unused]] const ssize_t ignored = ::write(write_end, &one, sizeof one);
  errno = saved;
}

void drain_wakeup(int read_end) {
  if (read_end < 0) return;
#if defined(DUELSORT_HAVE_EVENTFD)
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t ignored = ::read(read_end, &count, sizeof count);  // back to 0
#else
  char bytes[256];
  while (::read(read_end, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) {
  }
#endif
}

int open_pipe(int ends[2]) {
  return make_pipe(ends, false);
}

PipeReaderView view_pipe_readers([[maybe_unused]] int write_end) {
  PipeReaderView view;
#if defined(DUELSORT_LINUX_INTERFACES)
  const std::string path = "/proc/self/fd/" + std::to_string(write_end);
  // The watch comes first, so that a reader that lets go after the look below is still seen.
  view.closed = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (view.closed >= 0 && ::inotify_add_watch(view.closed, path.c_str(), IN_CLOSE_NOWRITE) < 0) {
    ::close(view.closed);
    view.closed = -1;
  }
  // Looked at before our own read end exists, which would count as a reader.
  pollfd writer{write_end, 0, 0};
  view.no_reader = ::poll(&writer, 1, 0) == 1 && (writer.revents & POLLERR) != 0;
  view.unread = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
#endif
  return view;
}

int pipe_unread_bytes([[maybe_unused]] int fd) {
#if defined(DUELSORT_LINUX_INTERFACES)
  int bytes = 0;
  if (fd >= 0 && ::ioctl(fd, FIONREAD, &bytes) == 0) return bytes;
#endif
  return -1;
}

int sync_file_data(int fd) {
#if defined(DUELSORT_HAVE_FDATASYNC)
  const int result = ::fdatasync(fd);
#else
  const int result = ::fsync(fd);  // the data and every change to the file's metadata
#endif
  return result == 0 ? 0 : errno;
}

void discard_pending_sigpipe() {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
#if defined(DUELSORT_HAVE_SIGTIMEDWAIT)
  const timespec none{0, 0};
  ::sigtimedwait(&pipe_only, nullptr, &none);
#else
  // sigwait would wait for one: it is called only once sigpending shows the signal there.
  sigset_t pending;
  sigemptyset(&pending);
  if (::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
    int taken = 0;
    ::sigwait(&pipe_only, &taken);
  }
#endif
}

int process_end_fd([[maybe_unused]] pid_t pid) {
#if defined(DUELSORT_LINUX_INTERFACES) && defined(SYS_pidfd_open)
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));  // -1 on a kernel without it
#else
  return -1;
#endif
}

int first_realtime_signal() {
#if defined(SIGRTMIN) && !defined(DUELSORT_PORTABLE)
  return SIGRTMIN;
#else
  return 1;
#endif
}

int last_realtime_signal() {
#if defined(SIGRTMAX) && !defined(DUELSORT_PORTABLE)
  return SIGRTMAX;
#else
  return 0;
#endif
}

void report_printer_faults([[maybe_unused]] int fd) {
#if defined(DUELSORT_LINUX_INTERFACES)
  constexpr unsigned kLpMajor = 6;  // parallel-port printers
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == kLpMajor) {
    ::ioctl(fd, LPABORT, 1);
  }
#endif
}

namespace {

// A process's (or a task's) state letter and process group, from its /proc stat file. ENOENT
// when it has gone.
int read_stat(const std::string& path, char& state, pid_t& group) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[512];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  const int error = n < 0 ? errno : 0;
  ::close(fd);
  if (n <= 0) return n < 0 && error != ESRCH ? error : ENOENT;
  // "pid (name) state ppid pgrp ...": the name may hold blanks and brackets, the last ")" ends it.
  const std::string_view text(buffer, static_cast<size_t>(n));
  const size_t name_end = text.rfind(')');
  if (name_end == std::string_view::npos || name_end + 4 > text.size()) return EINVAL;
  state = text[name_end + 2];
  const size_t ppid_end = text.find(' ', name_end + 4);
  if (ppid_end == std::string_view::npos) return EINVAL;
  const char* first = text.data() + ppid_end + 1;
  const auto [end, parsed] = std::from_chars(first, text.data() + text.size(), group);
  return parsed == std::errc() ? 0 : EINVAL;
}

bool ended(char state) {
  return state == 'Z' || state == 'X';
}

// Whether a thread of the process in `dir` still runs: a main thread that ended alone shows as a
// zombie while the others go on.
bool any_thread_runs(const std::string& dir) {
  DIR* tasks = ::opendir((dir + "/task").c_str());
  if (tasks == nullptr) return errno != ENOENT;
  bool runs = false;
  while (const dirent* entry = ::readdir(tasks)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    char state = 0;
    pid_t group = 0;
    const int error = read_stat(dir + "/task/" + entry->d_name + "/stat", state, group);
    if ((error == 0 && !ended(state)) || (error != 0 && error != ENOENT)) runs = true;
    if (runs) break;
  }
  ::closedir(tasks);
  return runs;
}

}  // namespace

// Whether anything of `group` may still run. Once its leader is reaped, what this system's init
// has not yet reaped lingers as zombies that can neither print nor hold the pipe. A process that
// cannot be looked at, or no zombie seen at all, counts as running.
bool process_group_may_run(pid_t group) {
  if (!kProcessFiles) return true;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return true;
  bool runs = false;
  bool zombie_seen = false;
  while (const dirent* entry = ::readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    const std::string dir = std::string("/proc/") + entry->d_name;
    char state = 0;
    pid_t its_group = 0;
    const int error = read_stat(dir + "/stat", state, its_group);
    if (error == ENOENT || (error == 0 && its_group != group)) continue;
    runs = error != 0 || !ended(state) || any_thread_runs(dir);
    if (runs) break;
    zombie_seen = true;
  }
  ::closedir(proc);
  return runs || !zombie_seen;
}

namespace {

// The highest descriptor a child could have inherited, plus one; a huge limit is capped, as the
// program's own are far below the cap and looking at each one up to it would cost seconds.
[[maybe_unused]] int descriptor_bound() {
  constexpr long kHighestLooked = 1 << 16;
  const long limit = std::min(::sysconf(_SC_OPEN_MAX), kHighestLooked);
  return static_cast<int>(limit > 0 ? limit : 1024);
}

#if defined(POSIX_SPAWN_SETSID) && !defined(DUELSORT_PORTABLE)

int spawn_with_setsid(const char* path, char* const argv[], int input, int errors, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors, 2);
#if defined(DUELSORT_HAVE_SPAWN_CLOSEFROM)
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#else
  // Those that close on exec go by themselves; each other one open now is closed in the child.
  for (int fd = 3, bound = descriptor_bound(); fd < bound; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::posix_spawn_file_actions_addclose(&actions, fd);
  }
#endif
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(
      &attributes,
      static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID));
  const int error = ::posix_spawn(&pid, path, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

#else

// The child's part, between fork and exec: only async-signal-safe calls. Any failure is written
// to `report` (which closes on exec, so a successful exec leaves it empty) and ends the child.
[[noreturn]] void become_command(const char* path, char* const argv[], int input, int errors,
                                 int report, int bound) {
  int error = 0;
  if (::setsid() < 0) {
    error = errno;
  } else {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(input, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(errors, 2) < 0) {
      error = errno;
    } else {
      for (int fd = 3; fd < bound; ++fd) {
        if (fd != report) ::close(fd);
      }
      struct sigaction plain {};
      plain.sa_handler = SIG_DFL;
      sigemptyset(&plain.sa_mask);
      for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &plain, nullptr);  // some refuse
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execve(path, argv, environ);
      error = errno;
    }
  }
  [[maybe_unused]] const ssize_t ignored = ::write(report, &error, sizeof error);
  ::_exit(127);
}

int fork_with_setsid(const char* path, char* const argv[], int input, int errors, pid_t& pid) {
  int report[2];
  if (const int error = make_pipe(report, false); error != 0) return error;
  const int bound = descriptor_bound();
  // No handler of ours may run in the child before it has put every signal back to default.
  sigset_t all, saved;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &saved);
  const pid_t child = ::fork();
  if (child == 0) become_command(path, argv, input, errors, report[1], bound);
  const int fork_error = child < 0 ? errno : 0;
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
  ::close(report[1]);
  if (fork_error != 0) {
    ::close(report[0]);
    return fork_error;
  }
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return error != 0 ? error : ECHILD;
  }
  pid = child;
  return 0;
}

#endif

}  // namespace

int spawn_in_own_session(const char* path, char* const argv[], int input, int errors, pid_t& pid) {
#if defined(POSIX_SPAWN_SETSID) && !defined(DUELSORT_PORTABLE)
  return spawn_with_setsid(path, argv, input, errors, pid);
#else
  return fork_with_setsid(path, argv, input, errors, pid);
#endif
}

}  // namespace duelsort

// terminfo's header defines macros named like ordinary words (columns, lines, bell), so it is read
// here, after all other code of this file.
#include <term.h>

namespace duelsort {

// ncurses before 5.8 (macOS has 5.7) declares the names and the entry's name `char*`, later ones
// `const char*`; a `char*` goes to either. The calls do not write through them.
int terminfo_setup(const char* term, int fd, int* status) {
  return ::setupterm(const_cast<char*>(term), fd, status);
}

const char* terminfo_string_value(const char* name) {
  return ::tigetstr(const_cast<char*>(name));
}

int terminfo_number(const char* name) {
  return ::tigetnum(const_cast<char*>(name));
}

int terminfo_flag(const char* name) {
  return ::tigetflag(const_cast<char*>(name));
}

std::string terminfo_with_parameter(const std::string& capability, int value) {
#if defined(DUELSORT_HAVE_TIPARM)
  const char* s = ::tiparm(capability.c_str(), value);
#else
  // X/Open's form, nine long parameters, which every curses takes.
  const char* s = ::tparm(const_cast<char*>(capability.c_str()), static_cast<long>(value), 0L, 0L,
                          0L, 0L, 0L, 0L, 0L, 0L);
#endif
  return s ? s : "";
}

}  // namespace duelsort
