// A disk that fills after a few kilobytes, for a forked child to write on: a private tmpfs
// mounted on the directory where Linux lets this process mount one, else the file size limit
// (which every POSIX system has), at which a write fails with EFBIG as a full disk's does with
// ENOSPC.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <string>

#include "channel_test_support.hpp"

#if defined(__linux__) && !defined(DUELSORT_PORTABLE)
#include <sched.h>
#include <sys/mount.h>
#endif

namespace duelsort::testing {

#if defined(__linux__) && !defined(DUELSORT_PORTABLE)
// A private mount namespace for this process: as root directly, else inside a user namespace
// that maps the user to its root.
inline bool private_mounts() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    write_file("/proc/self/setgroups", "deny");
    write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
#endif

// Makes `directory` (empty) hold `bytes` at most; only in a child of the test. The errno that
// then says the disk is full, or 0 when no small disk can be had here.
inline int small_disk(const std::string& directory, unsigned bytes) {
#if defined(__linux__) && !defined(DUELSORT_PORTABLE)
  const std::string size = "size=" + std::to_string(bytes);
  if (private_mounts() && ::mount("tmpfs", directory.c_str(), "tmpfs", 0, size.c_str()) == 0) {
    return ENOSPC;
  }
#endif
  (void)directory;
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? EFBIG : 0;
}

}  // namespace duelsort::testing
