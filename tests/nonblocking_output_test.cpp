// Writes to the terminal and the standard streams never block, and the description the shell
// shares with the program is left blocking, as the shell had it.
#include "host/nonblocking_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/platform.hpp"
#include "pty_support.hpp"

namespace duelsort {
namespace {

class NonBlockingOutputTest : public PtyTest {};

TEST_F(NonBlockingOutputTest, AFullDescriptorRefusesInsteadOfWaitingAndTheSharedOneStaysBlocking) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  int socket_fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socket_fds), 0);
  struct Row {
    const char* what;
    int fd;
    bool own_description;  // opened again; else O_NONBLOCK is set for each write only
  };
  // A terminal or a pipe is opened again through the process's own descriptor files where the
  // system has them.
  const Row rows[] = {
      {"terminal", slave_, kProcessFiles},
      {"pipe", pipe_fds[1], kProcessFiles},
      {"socket", socket_fds[0], false},
  };
  for (const Row& row : rows) {
    const int flags = fcntl(row.fd, F_GETFL);
    const NonBlockingOutput out(row.fd);
    EXPECT_EQ(out.fd() != row.fd, row.own_description) << row.what;
    EXPECT_EQ(out.sets_flag_per_write(), !row.own_description) << row.what;
    const std::string chunk(4096, 'x');
    int error = 0;
    for (int i = 0; i < 10000 && error == 0; ++i) {
      size_t written = 0;
      error = out.write_some(chunk.data(), chunk.size(), written);
    }
    EXPECT_EQ(error, EAGAIN) << row.what;
    EXPECT_EQ(fcntl(row.fd, F_GETFL), flags) << row.what;
  }
  for (const int fd : {pipe_fds[0], pipe_fds[1], socket_fds[0], socket_fds[1]}) close(fd);
}

}  // namespace
}  // namespace duelsort
