// Shared by the channel, file name and line reading tests: a scratch directory that is the
// working directory while a test runs, file helpers and the error number a step raises.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "services/channels.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort::testing {

// The error number that `step` raises; 0 when it raises none.
inline int error_of(const std::function<void()>& step) {
  try {
    step();
  } catch (const RaisedError& raised) {
    return raised.number;
  }
  return 0;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh directory, made the working directory for the test's life.
class ScratchDirectory {
 public:
  ScratchDirectory() : saved_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "chanXXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    std::filesystem::permissions(
        path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(saved_);
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path saved_;
  std::filesystem::path path_;
};

// The channels started as the program starts them, under a trap that lets error_of see the
// errors (the test's fresh start has no channel open and the printers at column 0).
inline void start_trapped_channels() {
  arm_error_trap([] {});
  start_channels();
}

// Runs `step` in a child process without root's power over file modes (as user nobody when
// the tests run as root) and returns the error number it raised.
inline int error_of_unprivileged(const std::function<void()>& step) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
    ::_exit(error_of(step));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace duelsort::testing
