// Decoded keys written as text for the decoder's tables of cases: "c65" for a character key,
// "x59" for an extended key, "other", "break"; the keys of one input joined by blanks.
#pragma once

#include <string>
#include <string_view>

#include "host/keys/key_decoder.hpp"

namespace duelsort {

inline std::string key_code_text(KeyPress key) {
  switch (key.kind) {
    case KeyPress::Kind::character:
      return "c" + std::to_string(key.code);
    case KeyPress::Kind::extended:
      return "x" + std::to_string(key.code);
    case KeyPress::Kind::other:
      return "other";
    case KeyPress::Kind::ctrl_break:
      break;
  }
  return "break";
}

// Feeds every byte, then lets the input fall quiet, and lists the keys.
inline std::string decode(KeyDecoder& decoder, std::string_view bytes) {
  for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c));
  decoder.tick(decoder.esc_timeout());
  std::string out;
  for (const KeyPress& k : decoder.take_keys()) out += (out.empty() ? "" : " ") + key_code_text(k);
  return out;
}

}  // namespace duelsort
