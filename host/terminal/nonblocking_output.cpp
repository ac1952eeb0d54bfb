#include "host/terminal/nonblocking_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/process/platform.hpp"
#include "host/process/signals.hpp"

namespace duelsort {
namespace {

// A character device (a terminal) is known by its device number, whatever node it was opened
// through; anything else by its inode.
bool same_device_or_inode(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode)) return S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The same terminal or pipe through a description of its own, non-blocking; -1 when the system
// will not give one (no /proc, another user's terminal, a pipe whose reader has gone).
int reopen_non_blocking(int fd, const struct stat& original) {
  if (!kProcessFiles) return -1;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int opened = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) return -1;
  struct stat now {};
  if (::fstat(opened, &now) == 0 && same_device_or_inode(original, now)) return opened;
  ::close(opened);
  return -1;
}

InputDuringWrites* g_input = nullptr;
// A wait inside take() (the end that a hang-up of the input starts) reads nothing more.
bool g_taking = false;

}  // namespace

void set_input_during_writes(InputDuringWrites* input) {
  g_input = input;
}

bool wait_for_room_reading_input(int fd, SignalsActedOn acted_on) {
  for (;;) {
    InputDuringWrites* input = g_taking ? nullptr : g_input;
    const int input_fd = input ? input->watched_fd() : -1;
    const auto limit = input ? input->due_in() : kWaitWithoutLimit;
    const RoomWait woke = wait_for_room_or_input(fd, acted_on, input_fd, limit);
    if (woke == RoomWait::room) return true;
    if (woke == RoomWait::given_up || input == nullptr) return false;
    struct Taking {
      Taking() { g_taking = true; }
      ~Taking() { g_taking = false; }
    } taking;
    input->take(woke == RoomWait::input);
  }
}

NonBlockingOutput::NonBlockingOutput(int fd) : fd_(fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat st {};
  if (flags < 0 || (flags & O_NONBLOCK) != 0 || ::fstat(fd, &st) != 0) return;
  const bool may_keep_waiting =
      (S_ISCHR(st.st_mode) && ::isatty(fd) == 1) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  if (!may_keep_waiting) return;
  if (!S_ISSOCK(st.st_mode)) {
    const int opened = reopen_non_blocking(fd, st);
    if (opened >= 0) {
      fd_ = opened;
      owned_ = true;
      return;
    }
  }
  per_write_ = true;
}

NonBlockingOutput::~NonBlockingOutput() {
  if (owned_) ::close(fd_);
}

int NonBlockingOutput::write_some(const void* bytes, std::size_t size, std::size_t& written) const {
  return write_without_blocking(fd_, per_write_, bytes, size, written);
}

int write_without_blocking(int fd, bool per_write, const void* bytes, std::size_t size,
                           std::size_t& written) {
  written = 0;
  const int flags = per_write ? ::fcntl(fd, F_GETFL) : -1;
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  ssize_t n = 0;
  do {
    n = ::write(fd, bytes, size);
  } while (n < 0 && errno == EINTR);
  const int error = n < 0 ? errno : n == 0 && size > 0 ? EIO : 0;
  // Back as the other programs on the description had it, before anything else can run.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags);
  if (n > 0) written = static_cast<std::size_t>(n);
  return error;
}

int write_to_stream(int fd, std::string_view bytes) {
  const NonBlockingOutput out(fd);
  while (!bytes.empty()) {
    std::size_t written = 0;
    const int error = out.write_some(bytes.data(), bytes.size(), written);
    bytes.remove_prefix(written);
    if (error != EAGAIN && error != EWOULDBLOCK && error != 0) return error;
    if (error != 0 && !wait_for_room_reading_input(out.fd(), SignalsActedOn::all)) return ETIMEDOUT;
  }
  return 0;
}

}  // namespace duelsort
