#include "host/process/signals.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/process/platform.hpp"

namespace duelsort {
namespace {

static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free flags");

int g_wakeup = -1;  // the wake-up's read end, which every wait polls
int g_wakeup_write = -1;
std::atomic<int> g_break{0};
std::atomic<int> g_terminate{0};  // the first terminating signal that arrived
std::atomic<int> g_stop{0};
std::atomic<int> g_pending{0};  // any handled signal since the main flow last looked
std::atomic<unsigned> g_resizes{0};
std::atomic<unsigned> g_continues{0};
std::atomic<EmergencyRestore> g_emergency_restore{nullptr};

SignalResponder* g_responder = nullptr;
int g_terminating = 0;  // what the entry point raises again
// When the main flow took the terminating signal up: the writes of the end count from here.
std::chrono::steady_clock::time_point g_ending_since{};
unsigned g_seen_resizes = 0;
unsigned g_seen_continues = 0;

// Signals whose default would end the process with the terminal raw: they end it through the
// main flow's end, as SIGTERM does, and then by that default.
constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,  // SIGIO's name where it ends the process; the BSDs' SIGIO is ignored by default
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Signals that mean a fault of the program: restored through the async-signal-safe path.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS, SIGTRAP};

// Room for the crash handlers when the fault was a stack overflow.
alignas(16) char g_alternate_stack[64 * 1024];

void wake() {
  g_pending = 1;
  poke_wakeup(g_wakeup_write);
}

void on_terminate(int signal_number) {
  int none = 0;
  g_terminate.compare_exchange_strong(none, signal_number);
  wake();
}

void on_interrupt(int) {
  g_break = 1;
  wake();
}

void on_stop(int) {
  g_stop = 1;
  wake();
}

void on_resize(int) {
  g_resizes.fetch_add(1);
  wake();
}

void on_continue(int) {
  // As the system drops a stop still pending when a continue comes, the stop that the main flow
  // has not acted on yet (it waits for a terminal to take a frame) is dropped too.
  g_stop = 0;
  g_continues.fetch_add(1);
  wake();
}

// Sets what `signal_number` does: `handler`, SIG_DFL or SIG_IGN. False when the system refuses.
// Async-signal-safe.
bool set_action(int signal_number, void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return sigaction(signal_number, &action, nullptr) == 0;
}

// The terminal comes back first; the default action (a core or the end) follows on return.
void on_crash(int signal_number) {
  if (EmergencyRestore restore = g_emergency_restore.load()) restore();
  set_action(signal_number, SIG_DFL);
  raise(signal_number);
}

bool install(int signal_number, void (*handler)(int), int flags, bool keep_ignored) {
  if (keep_ignored) {
    // A signal ignored at start (nohup, a background job) stays ignored.
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return true;
  }
  return set_action(signal_number, handler, flags);
}

void unblock(int signal_number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Gives the terminal back, stops, and takes it again once continued.
void stop_now() {
  if (g_responder) g_responder->release_terminal();
  struct sigaction saved {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &saved);
  unblock(SIGTSTP);
  raise(SIGTSTP);  // the process stops here until SIGCONT
  sigaction(SIGTSTP, &saved, nullptr);
  // The continue that ended this stop is answered here; only a later one is another's.
  g_seen_continues = g_continues.load();
  g_seen_resizes = g_resizes.load();
  if (g_responder) g_responder->retake_terminal();
}

// At the end of a terminating signal: room within what is left of the end's limit, or false.
bool room_while_ending(int fd) {
  using std::chrono::steady_clock;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        g_ending_since + kEndingWriteLimit - steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watch{fd, POLLOUT, 0};
    const int n = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// A line for standard error: what failed, the system's reason, what the run goes without.
void add_problem(std::vector<std::string>& problems, const std::string& what, int error,
                 const char* meaning) {
  problems.push_back("duelsort: " + what + " (" + std::strerror(error) + "); " + meaning);
}

void open_wakeup_descriptors(std::vector<std::string>& problems) {
  if (g_wakeup >= 0) return;
  const WakeupEnds ends = open_wakeup();
  g_wakeup = ends.read;
  g_wakeup_write = ends.write;
  // The waits then see a signal only where it interrupts them; one that comes just before a wait
  // begins is seen when the wait ends.
  if (g_wakeup < 0) {
    add_problem(problems, "no descriptor to wake the waits on a signal", errno,
                "a signal may be seen late");
  }
}

void give_crash_path_a_stack(std::vector<std::string>& problems) {
  stack_t stack{};
  stack.ss_sp = g_alternate_stack;
  stack.ss_size = sizeof g_alternate_stack;
  if (sigaltstack(&stack, nullptr) != 0) {
    add_problem(problems, "no stack of its own for the crash path", errno,
                "a stack overflow would leave the terminal raw");
  }
}

void install_handlers(std::vector<std::string>& problems) {
  std::string refused;
  int error = 0;
  const auto handle = [&](int signal_number, void (*handler)(int), int flags, bool keep_ignored) {
    if (install(signal_number, handler, flags, keep_ignored)) return;
    error = errno;
    refused += (refused.empty() ? "" : " ") + std::to_string(signal_number);
  };
  for (int s : kEndingSignals) handle(s, on_terminate, SA_RESTART, true);
  for (int s = first_realtime_signal(); s <= last_realtime_signal(); ++s)
    handle(s, on_terminate, SA_RESTART, true);
  handle(SIGINT, on_interrupt, SA_RESTART, true);
  handle(SIGTSTP, on_stop, SA_RESTART, false);
  handle(SIGWINCH, on_resize, SA_RESTART, false);
  handle(SIGCONT, on_continue, SA_RESTART, false);
  for (int s : kCrashSignals) {
    handle(s, on_crash, static_cast<int>(SA_ONSTACK | SA_RESETHAND), false);
  }
  // A printer command that has gone shows as EPIPE instead; a file size limit as EFBIG, a full
  // disk or out of paper.
  handle(SIGPIPE, SIG_IGN, 0, false);
  handle(SIGXFSZ, SIG_IGN, 0, false);
  // Ignored by whoever started us, it would take a printer command's exit status away unseen.
  handle(SIGCHLD, SIG_DFL, 0, false);
  if (!refused.empty()) {
    add_problem(problems, "signals " + refused + " could not be handled", error,
                "they act as they did at start");
  }
}

}  // namespace

std::vector<std::string> install_signal_handlers() {
  std::vector<std::string> problems;
  open_wakeup_descriptors(problems);
  give_crash_path_a_stack(problems);
  install_handlers(problems);
  return problems;
}

int signal_wakeup_fd() {
  return g_wakeup;
}

void drain_signal_wakeup() {
  g_pending = 0;
  drain_wakeup(g_wakeup);
}

bool take_break_request() {
  return g_break.exchange(0) != 0;
}

void set_signal_responder(SignalResponder* responder) {
  g_responder = responder;
}

void handle_pending_signals() {
  if (const int s = g_terminate.exchange(0); s != 0) {
    g_terminating = s;
    g_ending_since = std::chrono::steady_clock::now();
    if (g_responder) g_responder->terminate(s);
    reraise_terminating_signal();
  }
  if (g_stop.exchange(0) != 0) stop_now();
  const unsigned resizes = g_resizes.load();
  const unsigned continues = g_continues.load();
  if (continues != g_seen_continues) {
    // A stop the program did not make itself (SIGSTOP, a debugger): whoever had the terminal
    // meanwhile (an interactive shell) has put its own settings on it, so it is taken back as
    // after the program's own stop, which redraws too.
    g_seen_resizes = resizes;
    g_seen_continues = continues;
    if (g_responder) g_responder->retake_terminal();
  } else if (resizes != g_seen_resizes) {
    g_seen_resizes = resizes;
    if (g_responder) g_responder->redraw();
  }
}

bool wait_for_fd(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd watched{fd, events, 0};
  return wait_for_fds(std::span<pollfd>(&watched, 1), timeout);
}

bool wait_for_fds(std::span<pollfd> watched, std::chrono::milliseconds timeout) {
  using std::chrono::steady_clock;
  const auto count = static_cast<nfds_t>(std::min(watched.size(), kMostWatched));
  for (pollfd& entry : watched) entry.revents = 0;
  if (g_terminating != 0) return ::poll(watched.data(), count, 0) > 0;
  const auto deadline = steady_clock::now() + timeout;
  bool ready = false;
  for (;;) {
    pollfd watch[kMostWatched + 1];
    std::copy_n(watched.begin(), count, watch);
    watch[count] = {g_wakeup, POLLIN, 0};
    int wait = -1;
    if (timeout >= std::chrono::milliseconds(0)) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
      wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }
    const int n = ::poll(watch, count + 1, wait);
    if (n < 0 && errno != EINTR) break;  // nothing to wait on: let the caller's call report it
    if (watch[count].revents != 0 || g_pending != 0) {
      drain_signal_wakeup();
      handle_pending_signals();  // may not return
      if (g_terminating != 0) break;
    }
    for (size_t i = 0; n > 0 && i < count; ++i) {
      watched[i].revents = watch[i].revents;
      ready = ready || watch[i].revents != 0;
    }
    if (ready || n == 0) break;
  }
  // A Ctrl-Break that came meanwhile is the next key wait's: wake it.
  if (g_break != 0) wake();
  return ready;
}

bool wait_for_room(int fd, SignalsActedOn acted_on) {
  return wait_for_room_or_input(fd, acted_on, -1, kWaitWithoutLimit) == RoomWait::room;
}

RoomWait wait_for_room_or_input(int fd, SignalsActedOn acted_on, int input_fd,
                                std::chrono::milliseconds limit) {
  if (g_terminating != 0) return room_while_ending(fd) ? RoomWait::room : RoomWait::given_up;
  const bool limited = limit >= std::chrono::milliseconds(0);
  if (acted_on == SignalsActedOn::all) {
    pollfd watched[2] = {{fd, POLLOUT, 0}, {input_fd, POLLIN, 0}};
    wait_for_fds(watched, limit);
    if (watched[0].revents != 0) return RoomWait::room;
    if (watched[1].revents != 0) return RoomWait::input;
    return limited ? RoomWait::limit : RoomWait::given_up;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool others = false;  // signals left for the next wait, which must be woken for them
  RoomWait result = RoomWait::given_up;
  for (;;) {
    pollfd watch[3] = {{fd, POLLOUT, 0}, {input_fd, POLLIN, 0}, {g_wakeup, POLLIN, 0}};
    int wait = -1;
    if (limited) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }
    const int n = ::poll(watch, 3, wait);
    if (n < 0 && errno != EINTR) break;
    if (watch[2].revents != 0 || g_pending != 0) {
      drain_signal_wakeup();
      if (g_terminate != 0) handle_pending_signals();  // does not return
      others = true;
    }
    if (n > 0 && (watch[0].revents != 0 || watch[1].revents != 0)) {
      result = watch[0].revents != 0 ? RoomWait::room : RoomWait::input;
      break;
    }
    if (n == 0) {
      result = RoomWait::limit;
      break;
    }
  }
  if (others || g_break != 0) wake();
  return result;
}

void take_hang_up() {
  if (g_terminating != 0) return;
  struct sigaction current {};
  if (sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  int none = 0;
  g_terminate.compare_exchange_strong(none, SIGHUP);
  handle_pending_signals();
}

unsigned resize_count() {
  return g_resizes.load();
}
unsigned continue_count() {
  return g_continues.load();
}

int terminating_signal() {
  return g_terminating;
}

void reraise_terminating_signal() {
  const int s = g_terminating;
  if (s == 0) return;
  set_action(s, SIG_DFL);
  unblock(s);
  raise(s);
}

void set_emergency_restore(EmergencyRestore restore) {
  g_emergency_restore = restore;
}

}  // namespace duelsort
