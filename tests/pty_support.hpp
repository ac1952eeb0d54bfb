// A real pseudo-terminal pair for tests of the terminal side: the program's end is the slave,
// the test reads what reached the "screen" from the master.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace duelsort {

class PtyTest : public ::testing::Test {
 protected:
  // POSIX's own calls, which every system has (openpty's header differs from one to the next).
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const char* name = ptsname(master_);
    ASSERT_NE(name, nullptr);
    ASSERT_LT(std::strlen(name), sizeof name_);
    std::strcpy(name_, name);
    slave_ = open(name_, O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    winsize w{25, 80, 0, 0};
    ioctl(master_, TIOCSWINSZ, &w);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  // Everything written to the terminal so far.
  std::string drain() {
    std::string bytes;
    char buffer[65536];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return bytes;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return bytes;
      bytes.append(buffer, static_cast<size_t>(n));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  char name_[128] = {};
};

}  // namespace duelsort
