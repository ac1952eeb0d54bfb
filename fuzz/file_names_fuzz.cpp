// The name rules on arbitrary typed names: only 64 or 68 may be raised, and a name that passes
// holds only good characters, parts of one dot at most and no more than 129 typed characters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/file_names.hpp"
#include "services/name_rules.hpp"
#include "services/runtime_errors.hpp"

namespace {

using namespace duelsort;

bool good_part(const std::string& part) {
  if (part.empty() || part == "." || part == ".." || part.back() == '.') return false;
  int dots = 0;
  for (const char c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127 ||
        std::string_view("\"+,:;<=>[]|*?\\/").find(c) != std::string_view::npos) {
      return false;
    }
    if (c >= 'a' && c <= 'z') return false;
    dots += c == '.';
  }
  const size_t dot = part.find('.');
  return dots <= 1 && (dot == std::string::npos ? part.size() <= 8 : dot <= 8);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  arm_error_trap([] {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  FileName name;
  try {
    name = normalise_file_name(typed, "/home/Some User/work");
  } catch (const RaisedError& raised) {
    if (raised.number != kBadFileName && raised.number != kDeviceUnavailable) abort();
    return 0;
  }
  size_t typed_length = 2;
  for (const auto& part : name.parts) {
    if (!good_part(part)) abort();
    typed_length += 1 + part.size();
  }
  if (typed_length > kMaxFullNameLength + 0u) abort();
  if (name.host_prefix.size() > 3) abort();  // ".." may only take components away
  return 0;
}
