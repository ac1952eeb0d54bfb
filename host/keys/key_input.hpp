// Key presses from an input file descriptor: a terminal through the key decoder, or the bytes
// of a redirected standard input as they come.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "host/keys/key_decoder.hpp"
#include "host/process/clock.hpp"
#include "host/terminal/nonblocking_output.hpp"

namespace duelsort {

enum class KeyWait { key, nothing, end_of_input };

// No limit either (as kWaitWithoutLimit, host/process/signals.hpp), but the first wake-up (a byte,
// a signal, a pending Esc's deadline) that makes no key ends the wait with nothing: the key poll
// sleeps without timed wake-ups.
inline constexpr std::chrono::milliseconds kUntilWoken{-2};

// Where key presses come from: the terminal at run time, a script in tests.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The oldest waiting key press; when none waits, waits up to `timeout` (kWaitWithoutLimit: no
  // limit; kUntilWoken: until something happens) for one.
  virtual KeyWait next_key(KeyPress& key, std::chrono::milliseconds timeout) = 0;
  // Drops every key press typed so far.
  virtual void discard() = 0;
};

// Called when the signal wake-up descriptor is readable; true when a Ctrl-Break (SIGINT) came.
using SignalCheck = std::function<bool()>;

// As an InputDuringWrites, a terminal's source reads the keys typed while a write waits for room
// and settles a lone Esc at its deadline there, as a key wait would.
class FdKeySource final : public KeySource, public InputDuringWrites {
 public:
  // `terminal`: bytes go through `decoder`; otherwise each byte is the key of its code.
  // `wakeup_fd` (or -1) is polled beside `input_fd`, and `on_signal` runs when it is readable.
  // `on_hang_up` runs when a terminal's input ends, which only a hang-up does; when it returns,
  // the input is at its end.
  FdKeySource(int input_fd, bool terminal, KeyDecoder decoder, int wakeup_fd, SignalCheck on_signal,
              Clock& clock, std::function<void()> on_hang_up = {});

  KeyWait next_key(KeyPress& key, std::chrono::milliseconds timeout) override;
  void discard() override;

  // The terminal has been asked its default foreground: its answer, when it comes among the
  // keys, goes to `on_reply` ("rgb:R/G/B") instead. Until `deadline` at the latest the end waits
  // for an answer still awaited (wait_for_awaited_reply), so that it is not left for the shell.
  void await_colour_reply(std::function<void(std::string_view)> on_reply,
                          std::chrono::steady_clock::time_point deadline);
  // Reads the terminal until the awaited answer has come or its deadline has passed; the keys
  // read meanwhile are kept as any others.
  void wait_for_awaited_reply();

  int watched_fd() const override;
  std::chrono::milliseconds due_in() const override;
  void take(bool readable) override;

 private:
  enum class Readiness { input, signal, timeout };
  Readiness wait_readable(std::chrono::milliseconds timeout);
  void read_input();
  void take_bytes(size_t count);  // the first `count` bytes of buffer_, just read
  void settle_decoder();
  bool input_waiting() const;
  std::chrono::milliseconds wait_for_decoder(std::chrono::milliseconds timeout) const;

  int fd_;
  bool terminal_;
  KeyDecoder decoder_;
  int wakeup_fd_;
  SignalCheck on_signal_;
  Clock& clock_;
  std::function<void()> on_hang_up_;
  std::function<void(std::string_view)> on_reply_;
  std::chrono::steady_clock::time_point reply_deadline_{};
  std::deque<KeyPress> queue_;
  std::vector<unsigned char> buffer_;  // what one read takes, kept off the stack
  std::chrono::steady_clock::time_point last_byte_{};
  bool at_end_ = false;
};

}  // namespace duelsort
