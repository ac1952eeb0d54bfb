#include "host/printer/printer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "host/printer/default_printer.hpp"
#include "host/process/platform.hpp"
#include "host/process/settings.hpp"
#include "host/process/signals.hpp"
#include "host/terminal/terminal_profile.hpp"

namespace duelsort {
namespace {

constexpr std::chrono::milliseconds kPollStep{100};
constexpr std::chrono::milliseconds kBusyRetry{10};
constexpr std::chrono::milliseconds kCommandLook{50};
constexpr std::chrono::milliseconds kCommandStep{10};

constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kFormFeed = 12;

// A write to a command that has gone must come back as EPIPE, not end the program by SIGPIPE.
ssize_t write_without_sigpipe(int fd, const void* bytes, size_t size) {
  sigset_t pipe_only, saved, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &saved);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  const ssize_t n = ::write(fd, bytes, size);
  const int error = errno;
  if (n < 0 && error == EPIPE && !was_pending) discard_pending_sigpipe();
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  errno = error;
  return n;
}

}  // namespace

std::string printer_setting(int n) {
  return setting_value(("DUELSORT_LPT" + std::to_string(n)).c_str());
}

std::string printer_file(int n) {
  std::string setting = printer_setting(n);
  return pipes_to_command(setting) ? "" : setting;
}

Printer::~Printer() {
  // Never left waiting here: a command still running when its channel goes is ended.
  out_.close();
  if (command_ > 0) end_command();
}

int Printer::open(int n, const std::string& setting) {
  stuck_ = false;
  stopped_reading_ = false;
  held_size_ = 0;
  last_sent_ = 0;
  number_ = n;
  complaint_.clear();
  if (setting.empty()) return open_default(n);
  if (pipes_to_command(setting)) return start_command(setting.substr(1));
  return open_path(setting, true);
}

int Printer::open_default(int n) {
  const DefaultPrinter chosen = default_printer(n);
  switch (chosen.kind) {
    case DefaultPrinter::Kind::device:
      return open_path(chosen.target, false);  // never made as a plain file
    case DefaultPrinter::Kind::command:
      return start_command(chosen.target);
    case DefaultPrinter::Kind::none:
      break;
  }
  return ENODEV;
}

int Printer::open_path(const std::string& path, bool create) {
  // Non-blocking, so that a FIFO without a reader is absent and a busy device can be timed.
  const int flags =
      O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return errno;
  out_ = File(fd);
  // The parallel-port driver waits for paper and power by default; told to, it reports them.
  report_printer_faults(fd);
  return 0;
}

int Printer::start_command(const std::string& command) {
  int ends[2];
  if (const int error = open_pipe(ends); error != 0) return error;
  File read_end(ends[0]);
  File write_end(ends[1]);
  ::fcntl(write_end.fd(), F_SETFL, O_NONBLOCK);
  if (const int error = open_pipe(ends); error != 0) return error;
  File errors_read(ends[0]);
  File errors_write(ends[1]);

  // Its own session has no controlling terminal: it cannot reach the screen or the keyboard.
  char sh[] = "sh";
  char dash_c[] = "-c";
  std::string text = command;
  char* argv[] = {sh, dash_c, text.data(), nullptr};
  pid_t pid = -1;
  const int error = spawn_in_own_session("/bin/sh", argv, read_end.fd(), errors_write.fd(), pid);
  if (error != 0) return error;
  command_ = pid;
  command_text_ = command;
  out_ = std::move(write_end);
  errors_.attach(std::move(errors_read));
  return 0;
}

int Printer::write_held() {
  using std::chrono::steady_clock;
  const std::uint8_t* next = held_.data();
  std::size_t left = held_size_;
  held_size_ = 0;
  auto last_progress = steady_clock::now();
  bool ready_but_refused = false;
  while (left > 0) {
    const ssize_t n = write_without_sigpipe(out_.fd(), next, left);
    if (n > 0) {
      // Each byte taken restarts the clock: a slow printer is not a stuck one.
      next += n;
      left -= static_cast<std::size_t>(n);
      last_progress = steady_clock::now();
      ready_but_refused = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) stopped_reading_ = true;
    untaken_column_ = held_columns_[static_cast<std::size_t>(next - held_.data())];
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    const auto waited = steady_clock::now() - last_progress;
    if (waited >= timeout_) {
      stuck_ = true;
      return ETIMEDOUT;
    }
    // Some drivers say "writable" while still refusing; then retry at a gentle pace.
    if (ready_but_refused) std::this_thread::sleep_for(kBusyRetry);
    if (terminating_signal() != 0) return ETIMEDOUT;  // the end does not wait for paper
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(timeout_ - waited);
    const auto step = std::min(rest, kPollStep) + std::chrono::milliseconds(1);
    // A terminating signal ends the program from here. A command may be waiting for room on
    // its standard error before it reads on.
    pollfd watched[] = {{out_.fd(), POLLOUT, 0}, {errors_.fd(), POLLIN, 0}};
    wait_for_fds(watched, step);
    if (watched[1].revents != 0) errors_.take_waiting();
    ready_but_refused = watched[0].revents != 0;
  }
  return 0;
}

int Printer::send(std::uint8_t byte, int column) {
  untaken_column_ = column;
  if (!out_.is_open()) return EBADF;
  held_columns_[held_size_] = column;
  held_[held_size_++] = byte;
  const bool line_end = byte == kLineFeed && last_sent_ == kReturn;
  last_sent_ = byte;
  if (line_end || byte == kFormFeed || held_size_ == held_.size()) return write_held();
  return 0;
}

void Printer::watch_input() {
  const PipeReaderView view = view_pipe_readers(out_.fd());
  unread_ = File(view.unread);
  input_released_ = File(view.closed);
  released_ = view.no_reader;
}

int Printer::close() {
  int error = out_.is_open() && held_size_ > 0 ? write_held() : 0;
  held_size_ = 0;
  // A report that fits in the pipe meets no reader gone while it is written: what a command
  // leaves there unread is only seen from here on.
  if (command_ > 0 && out_.is_open()) watch_input();
  if (const int closing = out_.close(); error == 0) error = closing;
  if (command_ > 0) {
    // Closing its input tells the command that the report is complete; it is waited for, for
    // the end limit at most, except when it is stuck or the program is ending by a signal.
    const bool waited = !stuck_ && terminating_signal() == 0;
    std::optional<int> status = waited ? wait_for_command() : std::nullopt;
    const bool never_ended = waited && !status;
    if (!status) status = end_command();
    // Bytes left in its input were never printed, however well it says it ended.
    if (pipe_unread_bytes(unread_.fd()) > 0) stopped_reading_ = true;
    errors_.take_waiting();
    const bool failed = !(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) || stopped_reading_;
    if (error == 0 && (failed || never_ended)) error = EIO;
    if (const std::string what = failure(*status, never_ended);
        !what.empty() && terminating_signal() == 0) {
      complaint_ = command_complaint(number_, command_text_, what, errors_, locale_is_utf8());
    }
    errors_.detach();
  }
  input_released_.close();
  unread_.close();
  released_ = false;
  dropped_report_ = false;
  stuck_ = false;
  stopped_reading_ = false;
  return error;
}

std::optional<int> Printer::wait_for_command() {
  using std::chrono::steady_clock;
  auto deadline = steady_clock::now() + end_limit_;
  bool dropped = false;
  int status = 0;
  // Where the system gives a descriptor for the command's end it is waited for without waking;
  // elsewhere its end is looked for at a gentle pace. What it says meanwhile is taken.
  File end(process_end_fd(command_));
  for (;;) {
    const pid_t done = ::waitpid(command_, &status, WNOHANG);
    if (done == command_ || (done < 0 && errno != EINTR)) break;
    if (released_) {
      // Let go of with the report still in it, its input will never be read again: the command
      // is not printing. It has a moment to end by itself, with a word of its own, and is then
      // ended rather than waited for to the limit.
      released_ = false;
      input_released_.close();
      if (pipe_unread_bytes(unread_.fd()) > 0) {
        dropped = true;
        deadline = std::min(deadline, steady_clock::now() + grace_);
      }
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left <= std::chrono::milliseconds(0) && dropped) {
      dropped_report_ = true;
      return end_command();
    }
    if (left <= std::chrono::milliseconds(0)) return std::nullopt;
    pollfd watched[] = {
        {end.fd(), POLLIN, 0}, {errors_.fd(), POLLIN, 0}, {input_released_.fd(), POLLIN, 0}};
    // A terminating signal ends the program from here; the command is then ended with it.
    wait_for_fds(watched, end.is_open() ? left : std::min(left, kCommandLook));
    if (watched[1].revents != 0) errors_.take_waiting();
    if (watched[2].revents != 0) released_ = true;
  }
  command_ = -1;
  return status;
}

// What went wrong with the command, in the words of its complaint; "" when nothing did.
std::string Printer::failure(int status, bool never_ended) const {
  const auto seconds = [](std::chrono::milliseconds limit) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
  };
  if (stuck_) return "took no byte for " + seconds(timeout_) + " seconds and was stopped";
  if (never_ended) {
    return "had not ended " + seconds(end_limit_) + " seconds after the report and was stopped";
  }
  if (dropped_report_) return "stopped reading before the end of the report";
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return "failed with exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    const char* name = ::strsignal(signal_number);
    return "was ended by signal " + std::to_string(signal_number) +
           (name != nullptr ? std::string(" (") + name + ")" : std::string());
  }
  if (stopped_reading_) return "stopped reading before the end of the report";
  return "";
}

int Printer::end_command() noexcept {
  // The command leads its own process group, so whatever it started stops with it.
  const pid_t group = command_;
  if (::kill(-group, SIGTERM) != 0) ::kill(group, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace_;
  int status = 0;
  bool reaped = false;
  bool gone = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!reaped) {
      const pid_t done = ::waitpid(group, &status, WNOHANG);
      reaped = done == group || (done < 0 && errno == ECHILD);
    }
    gone = reaped && ::kill(-group, 0) != 0;  // nothing of the group is left
    if (gone || (reaped && !process_group_may_run(group))) break;
    const timespec step{0, kCommandStep.count() * 1000 * 1000};
    ::nanosleep(&step, nullptr);
  }
  // A group seen empty, its leader reaped, is never signalled again: its number is free for
  // another's. Zombies of it still hold the number, and a SIGKILL then stops anything that the
  // look at /proc raced past.
  if (!gone && ::kill(-group, SIGKILL) != 0 && !reaped) ::kill(group, SIGKILL);
  while (!reaped && ::waitpid(group, &status, 0) < 0 && errno == EINTR) {
  }
  command_ = -1;
  return status;
}

}  // namespace duelsort
