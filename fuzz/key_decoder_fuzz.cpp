// The key decoder on arbitrary terminal bytes and quiet times: it never crashes, every key it
// gives is a well-formed press, and once the input is quiet for the timeout nothing waits.
#include <chrono>
#include <cstdint>
#include <cstdlib>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const KeyTable table = KeyTable::built_in();
  if (size == 0) return 0;
  // The first byte picks how long the input falls quiet between bytes: never, or by the byte.
  const bool quiet_gaps = data[0] & 1;
  KeyDecoder decoder{KeyTable(table)};
  for (size_t i = 1; i < size; ++i) {
    decoder.feed(data[i]);
    if (quiet_gaps) decoder.tick(std::chrono::milliseconds((data[i] * 7) % 60));
    for (const KeyPress& key : decoder.take_keys()) {
      if (!well_formed(key)) std::abort();
    }
  }
  decoder.tick(decoder.esc_timeout());
  for (const KeyPress& key : decoder.take_keys()) {
    if (!well_formed(key)) std::abort();
  }
  if (decoder.waiting()) std::abort();
  return 0;
}
