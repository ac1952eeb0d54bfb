// Writing to a descriptor the program shares with others (the terminal, standard output and
// standard error) without ever blocking in write(2): every wait for room is then a poll that a
// signal can end.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "host/process/signals.hpp"

namespace duelsort {

class NonBlockingOutput {
 public:
  // A terminal or a pipe is opened again as a description of the program's own, non-blocking,
  // so that the shell's is left as it was. Where that cannot be had (another user's terminal, a
  // socket), O_NONBLOCK is set on the shared description for the length of each write only. A
  // descriptor already non-blocking, and a file or device that never keeps a writer waiting, are
  // written as they are.
  explicit NonBlockingOutput(int fd);
  ~NonBlockingOutput();
  NonBlockingOutput(const NonBlockingOutput&) = delete;
  NonBlockingOutput& operator=(const NonBlockingOutput&) = delete;

  int fd() const { return fd_; }  // where to write and what to poll for room
  bool sets_flag_per_write() const { return per_write_; }

  // What the descriptor takes now, in one write(2): 0 or the errno (EAGAIN: no room now).
  int write_some(const void* bytes, std::size_t size, std::size_t& written) const;

 private:
  int fd_;
  bool owned_ = false;
  bool per_write_ = false;
};

// One write(2) to `fd` that does not block, setting O_NONBLOCK around it when `per_write`; 0 or
// the errno. Safe in a signal handler.
int write_without_blocking(int fd, bool per_write, const void* bytes, std::size_t size,
                           std::size_t& written);

// What is read while a write waits for room: the terminal's keys, so that the silence after an
// Esc typed while a frame waits is seen as a key wait sees it.
class InputDuringWrites {
 public:
  virtual ~InputDuringWrites() = default;
  // The descriptor to read now (-1: none), and how long a wait may last before take() is owed
  // (negative: no limit).
  virtual int watched_fd() const = 0;
  virtual std::chrono::milliseconds due_in() const = 0;
  // A wait woke because the descriptor is readable (`readable`) or the due time came.
  virtual void take(bool readable) = 0;
};

// What every wait for room reads meanwhile from now on; nullptr: nothing.
void set_input_during_writes(InputDuringWrites* input);

// wait_for_room, reading meanwhile what set_input_during_writes() named.
bool wait_for_room_reading_input(int fd, SignalsActedOn acted_on);

// Writes all of `bytes` to standard output or standard error, waiting for room through the
// signals' wait (so a terminating signal ends the program from there, and at its end a stream
// that takes nothing is given up after a short limit); 0 or the errno that stopped it.
int write_to_stream(int fd, std::string_view bytes);

}  // namespace duelsort
