// Files and directories of the host: open, read, write, cut, close and list, reporting errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace duelsort {

enum class FileKind { missing, regular, directory, fifo, char_device, other };

// What stands at `path` (symbolic links followed); `error` gets errno when it cannot be told.
FileKind file_kind(const std::string& path, int& error);

// The process's working directory, or "" with `error` set.
std::string working_directory(int& error);

// The names in directory `path` ("." and ".." left out), in no particular order; returns errno.
int list_directory(const std::string& path, std::vector<std::string>& names);

// Writes all `size` bytes to `fd`, again after a signal; returns 0 or the errno that stopped it
// (EIO for a descriptor that takes nothing). `written` counts the bytes that got there. Safe in
// a signal handler.
int write_fully(int fd, const void* bytes, std::size_t size, std::size_t& written);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no descriptor the
// program opens later stands in for standard input, output or error. Called first at start.
// Returns 0, or the errno of the first one that stays closed.
int open_closed_standard_descriptors();

// The file an open descriptor reaches, whatever name led to it: hard links, symbolic links and
// relative names of one file all give the same.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Whether `a` and `b` name one file: the same device and inode when both exist, else the same
// absolute path once the directories that exist are resolved (links, "..", relative names).
bool same_file(const std::string& a, const std::string& b);

// One open file descriptor; closed by close() or when the object goes.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  bool is_regular() const;
  int identity(FileIdentity& identity) const;  // fstat: 0 or errno

  // Each returns 0 or the errno of the failure.
  int read_some(void* into, std::size_t size, std::size_t& got);  // got 0: the end of the data
  // Whether read_some would wait now: a FIFO with no writer yet, or with nothing written.
  bool read_would_wait() const;
  // `written` tells how many bytes reached the file, also when a failure stopped the rest.
  int write_all(const void* bytes, std::size_t size, std::size_t& written);
  int cut_to_empty();  // regular files only; others keep no length
  int close();

 private:
  int fd_ = -1;
};

// Opens `path` for reading; a directory gives EISDIR. Returns errno, `file` set on success.
int open_for_reading(const std::string& path, File& file);
// Opens `path` for writing without cutting it; `create` makes a missing file (mode 0666 less
// the umask). Returns errno.
int open_for_writing(const std::string& path, bool create, File& file);

}  // namespace duelsort
