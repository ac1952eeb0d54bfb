// Terminal input bytes to PC key presses: escape sequences, Alt prefixes, UTF-8, Esc timing.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/keys/keys.hpp"
#include "host/terminal/term_input.hpp"
#include "host/terminal/terminfo_entry.hpp"

namespace duelsort {

// Every sequence the decoder knows: the built-in xterm-style forms, then `$TERM`'s entries.
class KeyTable {
 public:
  static KeyTable built_in();
  // The built-in forms with the key capabilities of `entry` laid over them, and the forms that
  // the terminal of that name is known to send.
  static KeyTable for_terminal(const TerminfoEntry& entry);

  void add(std::string sequence, TermInput input) { sequences_[std::move(sequence)] = input; }
  const std::map<std::string, TermInput>& sequences() const { return sequences_; }
  std::map<std::string, TermInput> take_sequences() && { return std::move(sequences_); }

 private:
  std::map<std::string, TermInput> sequences_;
};

enum class DecodeResult { complete, partial, no_match };

// Lone Esc: no further byte for this long (ESCDELAY, read with the terminal's environment,
// overrides it).
inline constexpr std::chrono::milliseconds kEscTimeout{50};

// Fed the bytes of a terminal one by one and told how long the input has been quiet. It keeps
// no clock of its own, so its timing is a matter of the elapsed times it is given.
class KeyDecoder {
 public:
  // The table is taken over, not copied (some hundreds of strings): a copy is spelled out.
  explicit KeyDecoder(KeyTable&& table, std::chrono::milliseconds esc_timeout = kEscTimeout);

  // complete: one or more keys are ready; partial: a sequence waits for more bytes;
  // no_match: the bytes so far formed nothing and were dropped whole.
  DecodeResult feed(std::uint8_t byte);
  // `quiet` is the time since the last byte; at the timeout a waiting sequence is settled.
  DecodeResult tick(std::chrono::milliseconds quiet);

  bool waiting() const { return !pending_.empty(); }
  // While the terminal's answer to the query of its default foreground (OSC 10 ; ?) is awaited,
  // ESC ] 10 ; rgb:R/G/B ended by BEL or ESC \ is that answer and never keys; other bytes after
  // ESC ] are keys as ever. The answer's colour ("rgb:R/G/B") is taken once.
  void await_colour_reply() { awaiting_reply_ = true; }
  bool awaiting_colour_reply() const { return awaiting_reply_; }
  std::optional<std::string> take_colour_reply();
  std::chrono::milliseconds esc_timeout() const { return esc_timeout_; }
  std::vector<KeyPress> take_keys();
  void reset();

 private:
  DecodeResult feed_escape(std::uint8_t byte);
  DecodeResult feed_utf8(std::uint8_t byte);
  DecodeResult feed_reply(std::uint8_t byte);
  void answered();
  DecodeResult replay_as_keys();
  DecodeResult feed_anew(std::string_view bytes);
  DecodeResult settle_structured();
  DecodeResult emit(TermInput input);
  DecodeResult drop();

  std::map<std::string, TermInput> table_;
  std::chrono::milliseconds esc_timeout_;
  std::string pending_;
  bool alt_prefix_ = false;  // ESC ESC: the next key comes with Alt
  bool overlong_ = false;    // a sequence past any known length, dropped at its end
  bool awaiting_reply_ = false;
  std::optional<std::string> reply_;
  std::vector<KeyPress> ready_;
};

}  // namespace duelsort
