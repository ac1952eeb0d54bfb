// A keyboard for tests: key presses typed ahead, or raw terminal bytes decoded as the terminal's
// would be, handed to the keyboard in place of the terminal's key source.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "host/keys/key_decoder.hpp"
#include "host/keys/key_input.hpp"
#include "host/keys/keys.hpp"

namespace duelsort {

// Key presses for tests: pressed keys, or raw terminal bytes decoded as the terminal's would be.
class ScriptedKeys final : public KeySource {
 public:
  void press(KeyPress key) { keys_.push_back(key); }
  // The typist is slower than the program here: a look for a waiting key finds none.
  void gap() { keys_.push_back(std::nullopt); }
  void type(std::string_view characters);   // each byte a character key
  void feed_bytes(std::string_view bytes);  // through a decoder with the built-in table
  void end_input() { ended_ = true; }       // past the script the input is at its end

  KeyWait next_key(KeyPress& key, std::chrono::milliseconds timeout) override;
  void discard() override { keys_.clear(); }
  size_t waiting() const { return keys_.size(); }

 private:
  std::deque<std::optional<KeyPress>> keys_;
  bool ended_ = false;
};

inline void ScriptedKeys::type(std::string_view characters) {
  for (char c : characters) press(KeyPress::character(static_cast<std::uint8_t>(c)));
}

inline void ScriptedKeys::feed_bytes(std::string_view bytes) {
  KeyDecoder decoder(KeyTable::built_in());
  for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c));
  decoder.tick(decoder.esc_timeout());
  for (const KeyPress& k : decoder.take_keys()) press(k);
}

inline KeyWait ScriptedKeys::next_key(KeyPress& key, std::chrono::milliseconds timeout) {
  while (!keys_.empty()) {
    const std::optional<KeyPress> next = keys_.front();
    // A gap holds back the keys after it until the program waits.
    if (!next && timeout == std::chrono::milliseconds(0)) return KeyWait::nothing;
    keys_.pop_front();
    if (next) {
      key = *next;
      return KeyWait::key;
    }
  }
  // A wait without limit on an empty script would never end: the script is at its end.
  return ended_ || timeout == kWaitWithoutLimit ? KeyWait::end_of_input : KeyWait::nothing;
}

}  // namespace duelsort
