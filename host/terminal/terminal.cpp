#include "host/terminal/terminal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/process/signals.hpp"
#include "host/terminal/nonblocking_output.hpp"

namespace duelsort {
namespace {

// A copy the crash handlers can use without touching the heap or any lock.
struct EmergencyState {
  volatile sig_atomic_t armed = 0;
  int input_fd = -1;
  int screen_fd = -1;
  bool per_write = false;  // O_NONBLOCK set around each write (see NonBlockingOutput)
  bool have_termios = false;
  termios saved{};
  char reset[128] = {};
  size_t reset_length = 0;
  char park[16] = {};  // changes while armed: its length is 0 while the bytes are written
  volatile sig_atomic_t park_length = 0;
};
EmergencyState g_crash_copy;

// As much as the terminal takes now: a crash does not wait for a terminal nobody reads. True when
// every byte went.
bool write_raw(int fd, bool per_write, const char* data, size_t length) {
  while (length > 0) {
    size_t written = 0;
    const int error = write_without_blocking(fd, per_write, data, length, written);
    if (error != 0) return false;
    data += written;
    length -= written;
  }
  return true;
}

}  // namespace

bool is_linux_console(std::string_view term) {
  return term == "linux" || term.starts_with("linux-");
}

Terminal::Terminal(int in_fd, int out_fd, const char* tty_path) : input_fd_(in_fd) {
  input_is_terminal_ = isatty(in_fd) == 1;
  output_is_terminal_ = isatty(out_fd) == 1;
  if (output_is_terminal_) {
    screen_.emplace(out_fd);
  } else if (tty_path != nullptr) {
    // The console stays on the screen whatever standard output was redirected to.
    const int fd = open(tty_path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && isatty(fd) == 1) {
      owns_screen_fd_ = true;
      screen_.emplace(fd);
    } else if (fd >= 0) {
      close(fd);
    }
  }
  if (screen_) screen_fd_ = screen_->fd();
}

Terminal::~Terminal() {
  restore();
  if (registered_) g_crash_copy.armed = 0;
  const int opened = owns_screen_fd_ ? screen_fd_ : -1;
  screen_.reset();
  if (opened >= 0) close(opened);
}

void Terminal::enter_raw_mode() {
  if (input_is_terminal_) {
    if (!have_saved_) {
      have_saved_ = tcgetattr(input_fd_, &saved_) == 0;
    }
    if (have_saved_) {
      termios raw = saved_;
      raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      raw_ = tcsetattr(input_fd_, TCSANOW, &raw) == 0;
    }
  }
  restored_ = false;
  if (!start_.empty()) write_all(start_);
  update_emergency();
}

std::optional<TerminalSize> Terminal::size() const {
  if (screen_fd_ < 0) return std::nullopt;
  winsize w{};
  if (ioctl(screen_fd_, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{w.ws_row, w.ws_col};
}

bool Terminal::write_all(std::string_view bytes) {
  write_until_stalled(bytes);
  return !gone_;
}

size_t Terminal::write_until_stalled(std::string_view bytes) {
  if (screen_fd_ < 0) return 0;  // memory only: nothing to show it on
  while (!bytes.empty() && !gone_) {
    size_t written = 0;
    const int error = screen_->write_some(bytes.data(), bytes.size(), written);
    bytes.remove_prefix(written);
    if (error == EAGAIN || error == EWOULDBLOCK) {
      // A terminal nobody reads (a stalled link) keeps the frame waiting: a terminating signal
      // ends the program from this wait, and at the end the rest is dropped after a short limit.
      // The keys typed meanwhile are read as they come, so that their timing is kept, while the
      // terminal is the program's; once given back (a stop, the end) they are the shell's.
      constexpr SignalsActedOn kActedOn = SignalsActedOn::terminating_only;
      const bool room = restored_ ? wait_for_room(screen_fd_, kActedOn)
                                  : wait_for_room_reading_input(screen_fd_, kActedOn);
      if (!room) break;
    } else if (error != 0) {
      gone_ = true;  // EIO after a hang-up, or a terminal that takes nothing
    }
  }
  return bytes.size();
}

void Terminal::set_reset_sequence(std::string bytes) {
  reset_ = std::move(bytes);
  update_emergency();
}

void Terminal::restore() {
  if (restored_) return;
  restored_ = true;
  if (registered_) g_crash_copy.armed = 0;
  // The settings first: a terminating signal may end the program from the reset's write.
  if (raw_) {
    tcsetattr(input_fd_, TCSANOW, &saved_);
    raw_ = false;
  }
  // A terminal that took nothing within the end's limit (a stalled link, a Scroll Lock) would
  // show what it holds once it catches up, and never the reset: what it holds is dropped
  // instead, so that the reset fits and comes last.
  if (!reset_.empty() && write_until_stalled(reset_) > 0 && !gone_) {
    tcflush(screen_fd_, TCOFLUSH);
    write_until_stalled(reset_);
  }
}

void Terminal::register_for_emergency() {
  registered_ = true;
  update_emergency();
}

void Terminal::update_emergency() const {
  if (!registered_) return;
  // Disarmed while the copy is filled, as a crash may come between any two of these stores; the
  // fences keep the compiler from moving a store across the arming.
  g_crash_copy.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_crash_copy.input_fd = input_fd_;
  g_crash_copy.screen_fd = gone_ ? -1 : screen_fd_;
  g_crash_copy.per_write = screen_ && screen_->sets_flag_per_write();
  g_crash_copy.have_termios = raw_;
  g_crash_copy.saved = saved_;
  g_crash_copy.reset_length = std::min(reset_.size(), sizeof g_crash_copy.reset);
  std::memcpy(g_crash_copy.reset, reset_.data(), g_crash_copy.reset_length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_crash_copy.armed = restored_ ? 0 : 1;
}

void Terminal::set_emergency_park(std::string_view move) {
  if (!registered_) return;
  const size_t length = move.size() <= sizeof g_crash_copy.park ? move.size() : 0;
  g_crash_copy.park_length = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(g_crash_copy.park, move.data(), length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_crash_copy.park_length = static_cast<sig_atomic_t>(length);
}

void emergency_restore_terminal() {
  if (!g_crash_copy.armed) return;
  g_crash_copy.armed = 0;
  if (g_crash_copy.screen_fd >= 0) {
    const auto park = static_cast<size_t>(g_crash_copy.park_length);
    const int fd = g_crash_copy.screen_fd;
    if (park > 0) write_raw(fd, g_crash_copy.per_write, g_crash_copy.park, park);
    if (!write_raw(fd, g_crash_copy.per_write, g_crash_copy.reset, g_crash_copy.reset_length)) {
      tcflush(fd, TCOFLUSH);  // as at the end: the reset comes last, whatever is dropped for it
      write_raw(fd, g_crash_copy.per_write, g_crash_copy.reset, g_crash_copy.reset_length);
    }
  }
  if (g_crash_copy.have_termios) tcsetattr(g_crash_copy.input_fd, TCSANOW, &g_crash_copy.saved);
}

}  // namespace duelsort
