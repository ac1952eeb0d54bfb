#include "services/keyboard.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "services/console.hpp"
#include "services/pc_clock.hpp"
#include "services/program_lifetime.hpp"

namespace duelsort {
namespace {

using std::chrono::milliseconds;

struct Keyboard {
  KeySource* source = nullptr;
  bool terminal = true;
  std::optional<KeyPress> lookahead;  // taken from the source to see whether a key waits
  std::deque<KeyPress> ahead;         // put before every waiting key (a journal's answers)
  std::optional<std::chrono::steady_clock::time_point> wake_at;  // the due work's time
  std::function<void()> due_work;
};

Keyboard& keyboard() {
  static Keyboard state;
  return state;
}

// The due time is cleared before the work runs, so that the work may set the next one.
void do_due_work(Keyboard& k) {
  if (!k.wake_at || clock().monotonic() < *k.wake_at) return;
  k.wake_at.reset();
  if (k.due_work) k.due_work();
}

}  // namespace

KeyWait take_key(KeyPress& key, milliseconds timeout) {
  Keyboard& k = keyboard();
  if (!k.ahead.empty()) {
    key = k.ahead.front();
    k.ahead.pop_front();
    return KeyWait::key;
  }
  if (k.lookahead) {
    key = *k.lookahead;
    k.lookahead.reset();
    return KeyWait::key;
  }
  if (k.source == nullptr)
    return timeout == kWaitWithoutLimit ? KeyWait::end_of_input : KeyWait::nothing;
  return k.source->next_key(key, timeout);
}

bool key_waiting() {
  Keyboard& k = keyboard();
  if (!k.ahead.empty() || k.lookahead) return true;
  KeyPress key;
  if (k.source == nullptr || k.source->next_key(key, milliseconds(0)) != KeyWait::key) return false;
  k.lookahead = key;
  return true;
}

std::string key_text(KeyPress key) {
  switch (key.kind) {
    case KeyPress::Kind::character:
      return std::string(1, static_cast<char>(key.code));
    case KeyPress::Kind::extended:
      return std::string{'\0', static_cast<char>(key.code)};
    case KeyPress::Kind::other:
    case KeyPress::Kind::ctrl_break:
      break;
  }
  return {};
}

// On a terminal the poll sleeps until something happens, so that a key loop costs no CPU and
// no timed wake-ups, or until a due time; a redirected input waits for its next byte.
milliseconds poll_wait(const Keyboard& k) {
  if (!k.terminal) return kWaitWithoutLimit;
  if (!k.wake_at) return kUntilWoken;
  const auto left = *k.wake_at - clock().monotonic();
  return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(left));
}

Text poll_key() {
  present_console();
  Keyboard& k = keyboard();
  milliseconds wait = poll_wait(k);
  for (;;) {
    KeyPress key;
    switch (take_key(key, wait)) {
      case KeyWait::nothing:
        do_due_work(k);
        return Text();
      case KeyWait::end_of_input:
        end_program();
      case KeyWait::key:
        break;
    }
    if (key.kind != KeyPress::Kind::ctrl_break) return Text(key_text(key));
    // Ctrl-Break is dropped; this same poll takes the next key that is already waiting.
    if (k.terminal) wait = milliseconds(0);
  }
}

void attach_key_source(KeySource* source, bool is_terminal) {
  Keyboard& k = keyboard();
  k.source = source;
  k.terminal = is_terminal;
  k.lookahead.reset();
  k.ahead.clear();
  k.wake_at.reset();
  k.due_work = nullptr;
}

void register_due_work(std::function<void()> work) {
  keyboard().due_work = std::move(work);
}

void type_ahead_keys(std::string_view characters) {
  Keyboard& k = keyboard();
  for (auto c = characters.rbegin(); c != characters.rend(); ++c) {
    k.ahead.push_front(KeyPress::character(static_cast<std::uint8_t>(*c)));
  }
}

void wake_key_poll_at(std::chrono::steady_clock::time_point when) {
  Keyboard& k = keyboard();
  if (!k.wake_at || when < *k.wake_at) k.wake_at = when;
}

void idle_for(milliseconds step) {
  clock().sleep_for(step);
  do_due_work(keyboard());
}

void discard_typed_keys() {
  Keyboard& k = keyboard();
  k.lookahead.reset();
  k.ahead.clear();
  if (k.source != nullptr) k.source->discard();
}

void wait_for_key_press() {
  present_console();
  KeyPress key;
  while (take_key(key, kWaitWithoutLimit) == KeyWait::nothing) {
  }
}

}  // namespace duelsort
