#include "host/files/journal_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "host/process/platform.hpp"

namespace duelsort {

namespace {

constexpr const char* kStateDirectoryName = "duelsort";

bool set(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

JournalPlace journal_place(const char* setting, const char* state_home, const char* home,
                           bool input_is_terminal) {
  using Kind = JournalPlace::Kind;
  JournalPlace place;
  if (set(home) && *home == '/') place.home = home;
  if (set(setting) && std::string_view(setting) == "off") return place;
  const bool fresh = set(setting) && std::string_view(setting) == "new";
  if (set(setting) && !fresh) {
    int error = 0;
    const bool directory = file_kind(setting, error) == FileKind::directory;
    place.kind = directory ? Kind::per_list : Kind::file;
    place.path = setting;
    return place;
  }
  // A script feeding keys must not have them answer pairs behind a person's kept answers, nor
  // leave its own for the person's next run: "new" included, the default place is not its.
  if (!input_is_terminal) return place;
  place.kind = Kind::per_list;
  place.state_directory = true;
  place.fresh = fresh;
  if (set(state_home) && *state_home == '/') {
    place.path = std::string(state_home) + "/" + kStateDirectoryName;
    if (!place.home.empty() && place.path.starts_with(place.home + "/")) place.base = place.home;
  } else if (!place.home.empty()) {
    place.path = place.home + "/.local/state/" + kStateDirectoryName;
    place.base = place.home;
  } else if (set(home)) {
    place.unusable = "no state directory: HOME is not an absolute path";
    place.unusable_reason = "HOME is not an absolute path";
  } else if (set(state_home)) {
    place.unusable =
        "no state directory: XDG_STATE_HOME is not an absolute path and HOME is not set";
    place.unusable_reason = "XDG_STATE_HOME is relative and HOME is not set";
  } else {
    place.unusable = "no state directory: neither XDG_STATE_HOME nor HOME is set";
    place.unusable_reason = "neither XDG_STATE_HOME nor HOME is set";
  }
  return place;
}

JournalPlace journal_place() {
  return journal_place(std::getenv("DUELSORT_JOURNAL"), std::getenv("XDG_STATE_HOME"),
                       std::getenv("HOME"), ::isatty(0) == 1);
}

int make_directories(const std::string& path, const std::string& base) {
  int error = 0;
  const FileKind kind = file_kind(path, error);
  if (kind == FileKind::directory) return 0;
  if (kind != FileKind::missing) return ENOTDIR;
  if (error != ENOENT) return error;
  if (!base.empty() && path.size() <= base.size()) return ENOENT;  // the base is never made
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if ((error = make_directories(path.substr(0, slash), base)) != 0) return error;
  }
  if (::mkdir(path.c_str(), 0700) != 0) return errno == EEXIST ? 0 : errno;
  // A umask such as 0277 would leave it 0500, for this program and every other.
  if (::chmod(path.c_str(), 0700) != 0) return errno;
  // The new directory's name reaches the disk with its parent, so that a journal made in it stays.
  return sync_directory_of(path);
}

int privacy_of(const File& file, Privacy& privacy) {
  struct stat status {};
  if (::fstat(file.fd(), &status) != 0) return errno;
  privacy = status.st_uid != ::geteuid()  ? Privacy::another_users
            : (status.st_mode & 022) != 0 ? Privacy::writable_by_others
                                          : Privacy::users_own;
  return 0;
}

int privacy_at(const std::string& path, Privacy& privacy) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  privacy = status.st_uid != ::geteuid()  ? Privacy::another_users
            : (status.st_mode & 022) != 0 ? Privacy::writable_by_others
                                          : Privacy::users_own;
  return 0;
}

int open_for_appending(const std::string& path, bool create, File& file, JournalFileUse use) {
  // O_NONBLOCK: a FIFO without a writer must not hold the program up before it is refused.
  int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (create) flags |= O_CREAT | O_EXCL;
  if (use == JournalFileUse::own) flags |= O_NOFOLLOW;
  const mode_t mode = use == JournalFileUse::own ? 0600 : 0666;
  for (int attempt = 0; attempt < 10; ++attempt) {
    File opened(::open(path.c_str(), flags, mode));
    if (!opened.is_open()) return errno;
    // Two runs writing one journal would mix their answers: the first to lock it keeps it.
    // A file system without locks still gets its journal.
    if (::flock(opened.fd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return EWOULDBLOCK;
    // Removed or replaced between the open and the lock (by the run that held it): the name
    // now means another file, or none.
    struct stat held {};
    struct stat named {};
    if (::fstat(opened.fd(), &held) == 0) {
      const bool named_ok = ::stat(path.c_str(), &named) == 0;
      if ((!named_ok && errno == ENOENT) ||
          (named_ok && (held.st_dev != named.st_dev || held.st_ino != named.st_ino))) {
        continue;
      }
    }
    // Made 0600 whatever the umask: 0400 would refuse the next run. A file the user named keeps
    // what the umask gives, but never less than its owner's read and write, for the same reason.
    if (create && use == JournalFileUse::own && ::fchmod(opened.fd(), 0600) != 0) return errno;
    if (create && use == JournalFileUse::named) {
      struct stat made {};
      if (::fstat(opened.fd(), &made) != 0) return errno;
      const mode_t given = made.st_mode & 07777;
      if ((given & 0600) != 0600 && ::fchmod(opened.fd(), given | 0600) != 0) return errno;
    }
    file = std::move(opened);
    return 0;
  }
  return EWOULDBLOCK;  // the name keeps changing hands
}

int open_to_read(const std::string& path, File& file) {
  File opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (!opened.is_open()) return errno;
  file = std::move(opened);
  return 0;
}

int read_from_start(File& file, std::size_t limit, std::string& bytes) {
  constexpr std::size_t kChunk = 4096;
  bytes.clear();
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kChunk);  // read straight into the text: no buffer on the stack
    const ssize_t n = ::pread(file.fd(), bytes.data() + had, kChunk, static_cast<off_t>(had));
    const int error = n < 0 ? errno : 0;
    bytes.resize(n > 0 ? had + static_cast<std::size_t>(n) : had);
    if (n < 0) {
      if (error == EINTR) continue;
      return error;
    }
    if (n == 0) return 0;
    if (bytes.size() > limit) {
      bytes.resize(limit + 1);
      return 0;
    }
  }
}

int append_once(File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.fd(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    // Cut short: the rest is tried once more, to learn why (a full disk, a file size limit).
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int sync_data(File& file) {
  int error = 0;
  while ((error = sync_file_data(file.fd())) == EINTR) {
  }
  return error;
}

int size_of(File& file, std::uint64_t& size) {
  struct stat status {};
  if (::fstat(file.fd(), &status) != 0) return errno;
  size = static_cast<std::uint64_t>(status.st_size);
  return 0;
}

int cut_to(File& file, std::uint64_t length) {
  while (::ftruncate(file.fd(), static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int sync_directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : path.substr(0, slash);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  File held(fd);
  // Some file systems cannot sync a directory (EINVAL); the file itself is synced all the same.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

int follow_links(const std::string& path, std::string& target) {
  constexpr int kMostLinks = 40;
  target = path;
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(status.st_mode)) return 0;
    std::string to(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), to.data(), to.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= to.size()) return ENAMETOOLONG;  // changed meanwhile
    to.resize(static_cast<std::size_t>(n));
    const std::size_t slash = target.find_last_of('/');
    if (!to.empty() && to.front() != '/' && slash != std::string::npos) {
      to.insert(0, target, 0, slash + 1);
    }
    target = std::move(to);
  }
  return ELOOP;
}

int identity_at(const std::string& path, FileIdentity& identity) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return 0;
}

int name_identity_at(const std::string& path, FileIdentity& identity) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return errno;
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return 0;
}

int standard_stream_of(const FileIdentity& identity) {
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && static_cast<std::uint64_t>(status.st_dev) == identity.device &&
        static_cast<std::uint64_t>(status.st_ino) == identity.inode) {
      return fd;
    }
  }
  return -1;
}

namespace {

// 0 while `path` itself (not a link there) is the file `held`.
int still_held(const std::string& path, const FileIdentity& held) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return errno;
  const FileIdentity named{static_cast<std::uint64_t>(status.st_dev),
                           static_cast<std::uint64_t>(status.st_ino)};
  return named == held && !S_ISLNK(status.st_mode) ? 0 : ESTALE;
}

}  // namespace

int rename_held(const std::string& from, const std::string& to, const FileIdentity& held) {
  if (const int error = still_held(from, held)) return error;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove_held(const std::string& path, const FileIdentity& held) {
  if (const int error = still_held(path, held)) return error;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

}  // namespace duelsort
