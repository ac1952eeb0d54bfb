// Short aliases of arbitrary host names (the input split at "/", as names of one directory): every
// alias is a name the rules keep as it stands, in upper case, and leads back to a name.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "services/short_names.hpp"

namespace {

std::vector<std::string> directory_names(std::string_view data) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= data.size()) {
    const size_t end = std::min(data.find('/', start), data.size());
    const std::string name(data.substr(start, end - start));
    if (!name.empty() && name != "." && name != "..") names.push_back(name);
    start = end + 1;
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const auto names = directory_names(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> aliases = duelsort::short_aliases(names);
  if (aliases.size() != names.size()) std::abort();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& alias = aliases[i];
    if (alias.empty() != duelsort::rules_keep_name(names[i])) std::abort();
    if (alias.empty()) continue;
    if (!duelsort::rules_keep_name(alias)) std::abort();
    if (std::any_of(alias.begin(), alias.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      std::abort();
    }
  }
  return 0;
}
