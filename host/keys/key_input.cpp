#include "host/keys/key_input.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace duelsort {
namespace {

using std::chrono::milliseconds;

constexpr size_t kReadChunk = 4096;
// discard() drains what the terminal holds; a bound keeps a flood from holding it there.
constexpr int kMostDiscardReads = 64;
// The keys a write's wait reads ahead of the program: past this many the rest wait in the
// terminal, so that a flood typed while a frame waits cannot grow the queue without end.
constexpr size_t kMostKeysAhead = kReadChunk;

int poll_timeout(milliseconds wait) {
  if (wait < milliseconds(0)) return -1;
  return static_cast<int>(std::min<milliseconds>(wait, std::chrono::hours(1)).count());
}

}  // namespace

FdKeySource::FdKeySource(int input_fd, bool terminal, KeyDecoder decoder, int wakeup_fd,
                         SignalCheck on_signal, Clock& clock, std::function<void()> on_hang_up)
    : fd_(input_fd),
      terminal_(terminal),
      decoder_(std::move(decoder)),
      wakeup_fd_(wakeup_fd),
      on_signal_(std::move(on_signal)),
      clock_(clock),
      on_hang_up_(std::move(on_hang_up)),
      buffer_(kReadChunk) {}

KeyWait FdKeySource::next_key(KeyPress& key, milliseconds timeout) {
  const auto start = clock_.monotonic();
  bool polled = false;
  for (;;) {
    settle_decoder();
    if (!queue_.empty()) {
      key = queue_.front();
      queue_.pop_front();
      return KeyWait::key;
    }
    if (at_end_) return KeyWait::end_of_input;
    milliseconds wait = kWaitWithoutLimit;
    // Half a sequence goes on to its end or its deadline within the same wait.
    if (timeout == kUntilWoken && polled && !decoder_.waiting()) return KeyWait::nothing;
    if (timeout >= milliseconds(0)) {
      const auto spent = std::chrono::duration_cast<milliseconds>(clock_.monotonic() - start);
      wait = std::max(milliseconds(0), timeout - spent);
      if (polled && wait == milliseconds(0)) return KeyWait::nothing;
    }
    polled = true;
    if (wait_readable(wait_for_decoder(wait)) == Readiness::input) read_input();
  }
}

void FdKeySource::await_colour_reply(std::function<void(std::string_view)> on_reply,
                                     std::chrono::steady_clock::time_point deadline) {
  on_reply_ = std::move(on_reply);
  reply_deadline_ = deadline;
  decoder_.await_colour_reply();
}

void FdKeySource::wait_for_awaited_reply() {
  while (terminal_ && !at_end_ && decoder_.awaiting_colour_reply()) {
    const auto left = std::chrono::ceil<milliseconds>(reply_deadline_ - clock_.monotonic()).count();
    if (left <= 0) return;
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    // A signal meanwhile (a resize) leaves the answer as awaited as before.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) return;
    // The end is under way: a hang-up here ends only this wait.
    const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    if (n <= 0) return;
    take_bytes(static_cast<size_t>(n));
  }
}

void FdKeySource::discard() {
  queue_.clear();
  decoder_.reset();
  if (!terminal_ || at_end_) return;  // a redirected input is not thrown away unread
  for (int i = 0; i < kMostDiscardReads; ++i) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    if (n <= 0) return;
  }
}

int FdKeySource::watched_fd() const {
  // A redirected input has no timing to keep, and is not read ahead of the program.
  return terminal_ && !at_end_ && queue_.size() < kMostKeysAhead ? fd_ : -1;
}

milliseconds FdKeySource::due_in() const {
  return watched_fd() >= 0 ? wait_for_decoder(kWaitWithoutLimit) : kWaitWithoutLimit;
}

void FdKeySource::take(bool readable) {
  if (readable) read_input();
  settle_decoder();
}

FdKeySource::Readiness FdKeySource::wait_readable(milliseconds timeout) {
  std::array<pollfd, 2> fds{{{fd_, POLLIN, 0}, {wakeup_fd_, POLLIN, 0}}};
  // A wake-up descriptor nobody drains would keep the poll awake: it is watched only with a check.
  const nfds_t count = wakeup_fd_ >= 0 && on_signal_ ? 2 : 1;
  const int ready = poll(fds.data(), count, poll_timeout(timeout));
  // Without a wake-up descriptor a signal is seen by the poll it interrupts.
  const bool interrupted = ready < 0 && errno == EINTR && on_signal_;
  if (interrupted || (ready > 0 && count == 2 && fds[1].revents != 0)) {
    if (on_signal_()) queue_.push_back(KeyPress::ctrl_break());
    return Readiness::signal;
  }
  if (ready <= 0) return Readiness::timeout;
  return fds[0].revents != 0 ? Readiness::input : Readiness::timeout;
}

void FdKeySource::read_input() {
  const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {  // the end of a file, or a terminal that went away (EIO)
    // A raw terminal's input ends only by a hang-up, whose SIGHUP may come later or not at all.
    if (terminal_ && on_hang_up_) on_hang_up_();
    at_end_ = true;
    settle_decoder();
    return;
  }
  take_bytes(static_cast<size_t>(n));
}

void FdKeySource::take_bytes(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (terminal_) {
      decoder_.feed(buffer_[i]);
    } else {
      queue_.push_back(KeyPress::character(buffer_[i]));
    }
  }
  for (const KeyPress& k : decoder_.take_keys()) queue_.push_back(k);
  last_byte_ = clock_.monotonic();
  if (auto reply = decoder_.take_colour_reply(); reply && on_reply_) on_reply_(*reply);
}

void FdKeySource::settle_decoder() {
  while (decoder_.waiting()) {
    // At the end of the input nothing more can follow: settle now.
    if (at_end_) {
      decoder_.tick(decoder_.esc_timeout());
      break;
    }
    const auto quiet = std::chrono::duration_cast<milliseconds>(clock_.monotonic() - last_byte_);
    if (quiet < decoder_.esc_timeout()) return;
    // The delay is the terminal's silence, not the time the program spent on the keys before:
    // what already waits on the descriptor is read before a pending Esc is settled.
    if (!input_waiting()) {
      decoder_.tick(quiet);
      break;
    }
    read_input();
  }
  for (const KeyPress& k : decoder_.take_keys()) queue_.push_back(k);
}

bool FdKeySource::input_waiting() const {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

milliseconds FdKeySource::wait_for_decoder(milliseconds wait) const {
  if (!decoder_.waiting()) return wait;
  const auto quiet = std::chrono::duration_cast<milliseconds>(clock_.monotonic() - last_byte_);
  const milliseconds left = std::max(milliseconds(1), decoder_.esc_timeout() - quiet);
  return wait < milliseconds(0) ? left : std::min(wait, left);
}

}  // namespace duelsort
