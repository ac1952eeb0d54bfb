#include "host/files/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "host/process/signals.hpp"

namespace duelsort {
namespace {

constexpr std::chrono::milliseconds kReaderRetry{100};

}  // namespace

int open_closed_standard_descriptors() {
  int first_error = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, as those below it are open by now.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    int error = opened < 0 ? errno : 0;
    if (opened >= 0 && opened != fd) {
      if (::dup2(opened, fd) < 0) error = errno;
      ::close(opened);
    }
    if (first_error == 0) first_error = error;
  }
  return first_error;
}

FileKind file_kind(const std::string& path, int& error) {
  struct stat st {};
  error = 0;
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    return FileKind::missing;
  }
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::directory;
  if (S_ISFIFO(st.st_mode)) return FileKind::fifo;
  if (S_ISCHR(st.st_mode)) return FileKind::char_device;
  return FileKind::other;
}

std::string working_directory(int& error) {
  error = 0;
  std::string path(PATH_MAX, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) {
      error = errno;
      return {};
    }
    path.resize(path.size() * 2);
  }
  path.resize(std::strlen(path.c_str()));
  return path;
}

int list_directory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return errno;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(dir);
  return error;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  close();
}

bool File::is_regular() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat at {};
  struct stat bt {};
  const bool a_exists = ::stat(a.c_str(), &at) == 0;
  const bool b_exists = ::stat(b.c_str(), &bt) == 0;
  if (a_exists || b_exists) {
    return a_exists && b_exists && at.st_dev == bt.st_dev && at.st_ino == bt.st_ino;
  }
  std::error_code a_error;
  std::error_code b_error;
  const auto a_path = std::filesystem::weakly_canonical(std::filesystem::absolute(a), a_error);
  const auto b_path = std::filesystem::weakly_canonical(std::filesystem::absolute(b), b_error);
  return !a_error && !b_error && a_path == b_path;
}

int File::identity(FileIdentity& identity) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return 0;
}

int File::read_some(void* into, std::size_t size, std::size_t& got) {
  got = 0;
  for (;;) {
    // A FIFO or a device may keep us waiting, and endless bytes keep us reading: either way a
    // terminating signal ends the program from here.
    wait_for_fd(fd_, POLLIN, kWaitWithoutLimit);
    const ssize_t n = ::read(fd_, into, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    if (errno != EINTR && terminating_signal() != 0) return errno;
  }
}

bool File::read_would_wait() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) == 0;
}

int write_fully(int fd, const void* bytes, std::size_t size, std::size_t& written) {
  const auto* next = static_cast<const unsigned char*>(bytes);
  written = 0;
  while (size > 0) {
    const ssize_t n = ::write(fd, next, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    next += n;
    written += static_cast<std::size_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int File::write_all(const void* bytes, std::size_t size, std::size_t& written) {
  const auto* next = static_cast<const unsigned char*>(bytes);
  written = 0;
  for (;;) {
    std::size_t part = 0;
    const int error = write_fully(fd_, next + written, size - written, part);
    written += part;
    // A FIFO whose reader is slow: wait until it takes more, unless the program is ending.
    if ((error != EAGAIN && error != EWOULDBLOCK) || terminating_signal() != 0) return error;
    wait_for_fd(fd_, POLLOUT, kWaitWithoutLimit);
  }
}

int File::cut_to_empty() {
  if (!is_regular()) return 0;
  return ::ftruncate(fd_, 0) == 0 ? 0 : errno;
}

int File::close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close reports EINTR, so it is never retried.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

int open_for_reading(const std::string& path, File& file) {
  // Never blocks: a FIFO without a writer is waited for by the reads, where a signal can end it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  File opened(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  file = std::move(opened);
  return 0;
}

int open_for_writing(const std::string& path, bool create, File& file) {
  // Never blocks: a FIFO without a reader refuses (ENXIO), and the system cannot tell us when one
  // comes, so the opening is tried again at a gentle pace, watching for signals between tries.
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
  for (;;) {
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd >= 0) {
      file = File(fd);
      return 0;
    }
    const int error = errno;
    int kind_error = 0;
    if (error != ENXIO || file_kind(path, kind_error) != FileKind::fifo) return error;
    if (terminating_signal() != 0) return error;
    wait_for_fd(-1, 0, kReaderRetry);
  }
}

}  // namespace duelsort
