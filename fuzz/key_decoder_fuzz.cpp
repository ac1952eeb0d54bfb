// The key decoder on arbitrary terminal bytes and quiet times: it never crashes, every key it
// gives is a well-formed press, an awaited colour answer it takes is a colour and nothing else,
// and once the input is quiet for the timeout nothing waits.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/keys/key_decoder.hpp"

namespace {

using namespace duelsort;

bool well_formed(KeyPress key) {
  switch (key.kind) {
    case KeyPress::Kind::character:
      return true;
    case KeyPress::Kind::extended:
      return key.code != 0;
    case KeyPress::Kind::other:
    case KeyPress::Kind::ctrl_break:
      return key.code == 0;
  }
  return false;
}

// What the end would write back to the terminal: rgb: and hex digits in three groups.
bool colour_only(std::string_view colour) {
  if (!colour.starts_with("rgb:")) return false;
  colour.remove_prefix(4);
  return colour.find_first_not_of("0123456789abcdefABCDEF/") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const KeyTable table = KeyTable::built_in();
  if (size == 0) return 0;
  // The first byte picks how long the input falls quiet between bytes: never, or by the byte.
  // The next bit: whether the terminal's colour answer is awaited.
  const bool quiet_gaps = data[0] & 1;
  KeyDecoder decoder{KeyTable(table)};
  if (data[0] & 2) decoder.await_colour_reply();
  for (size_t i = 1; i < size; ++i) {
    decoder.feed(data[i]);
    if (quiet_gaps) decoder.tick(std::chrono::milliseconds((data[i] * 7) % 60));
    for (const KeyPress& key : decoder.take_keys()) {
      if (!well_formed(key)) std::abort();
    }
    if (const auto colour = decoder.take_colour_reply(); colour && !colour_only(*colour)) {
      std::abort();
    }
  }
  decoder.tick(decoder.esc_timeout());
  for (const KeyPress& key : decoder.take_keys()) {
    if (!well_formed(key)) std::abort();
  }
  if (decoder.waiting()) std::abort();
  return 0;
}
