// A pipe for tests that drive a descriptor: the program reads the read end, the test writes the
// other (or closes it, for the end of the input).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string_view>

namespace duelsort {

struct Pipe {
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    close_write();
  }
  void write_bytes(std::string_view bytes) const {
    EXPECT_EQ(write(write_end, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
  int read_end = -1;
  int write_end = -1;
};

}  // namespace duelsort
