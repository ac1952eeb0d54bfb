// Writes to the terminal and the standard streams never block, and the description the shell
// shares with the program is left blocking, as the shell had it.
#include "host/terminal/nonblocking_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/keys/key_input.hpp"
#include "host/process/clock.hpp"
#include "host/process/platform.hpp"
#include "pipe_support.hpp"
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

int waiting_bytes(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

// A write that waits for room reads the keys typed meanwhile, whichever signals it acts on: the
// keys are the key source's before the write goes on.
TEST(WaitForRoom, KeysTypedWhileAWriteWaitsAreReadDuringTheWait) {
  for (const SignalsActedOn acted_on : {SignalsActedOn::all, SignalsActedOn::terminating_only}) {
    Pipe input;
    Pipe output;
    fcntl(output.write_end, F_SETFL, fcntl(output.write_end, F_GETFL) | O_NONBLOCK);
    const std::string chunk(4096, 'x');
    while (write(output.write_end, chunk.data(), chunk.size()) > 0) {
    }
    FdKeySource keys(input.read_end, true, KeyDecoder(KeyTable::built_in()), -1, nullptr,
                     system_clock());
    set_input_during_writes(&keys);
    input.write_bytes("ab");
    bool read_during_the_wait = false;
    std::thread terminal([&] {
      // Room comes only once the wait has read the keys (or, failing that, after a long while).
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!read_during_the_wait && std::chrono::steady_clock::now() < give_up) {
        read_during_the_wait = waiting_bytes(input.read_end) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::vector<char> taken(65536);
      EXPECT_GT(read(output.read_end, taken.data(), taken.size()), 4096);
    });
    EXPECT_TRUE(wait_for_room_reading_input(output.write_end, acted_on));
    terminal.join();
    set_input_during_writes(nullptr);
    EXPECT_TRUE(read_during_the_wait);
    KeyPress key;
    for (const char typed : {'a', 'b'}) {
      ASSERT_EQ(keys.next_key(key, std::chrono::milliseconds(0)), KeyWait::key);
      EXPECT_EQ(key, KeyPress::character(static_cast<std::uint8_t>(typed)));
    }
  }
}

}  // namespace
}  // namespace duelsort
