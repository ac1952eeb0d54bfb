#include "services/short_names.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "host/text/ascii.hpp"
#include "services/name_rules.hpp"

namespace duelsort {
namespace {

constexpr size_t kStemLength = 6;
constexpr size_t kExtensionLength = 3;
constexpr size_t kDriveAndRoot = 3;  // "C:\" in front of a part typed from the root

// A character the alias may hold: one the rules allow in a part, but no blank or dot.
bool alias_character(char c) {
  return c != ' ' && c != '.' && c != '\\' && !is_bad_name_character(static_cast<unsigned char>(c));
}

std::string alias_characters(std::string_view from, size_t most) {
  std::string kept;
  for (const char c : from) {
    if (kept.size() == most) break;
    if (alias_character(c)) kept += ascii_upper(c);
  }
  return kept;
}

std::string_view base_of(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string alias_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? ""
                                       : alias_characters(name.substr(dot + 1), kExtensionLength);
}

// The stem is cut where a long number would push the base past eight characters, which the
// rules would break with a dot of their own: the tenth HOLIDA is HOLID~10.
std::string numbered(std::string stem, int number) {
  const std::string tail = "~" + std::to_string(number);
  if (stem.size() + tail.size() > kMaxBaseLength)
    stem.resize(kMaxBaseLength - std::min(kMaxBaseLength, tail.size()));
  return stem + tail;
}

}  // namespace

bool rules_keep_name(std::string_view host_name) {
  if (host_name.empty() || host_name.starts_with("..") || host_name.back() == '.') return false;
  if (kDriveAndRoot + host_name.size() > static_cast<size_t>(kMaxFullNameLength)) return false;
  const bool all_allowed = std::none_of(host_name.begin(), host_name.end(), [](char c) {
    return c == '\\' || c == '/' || is_bad_name_character(static_cast<unsigned char>(c));
  });
  if (!all_allowed || std::count(host_name.begin(), host_name.end(), '.') > 1) return false;
  // Past eight characters without a dot the rules put one in.
  const size_t dot = host_name.find('.');
  return (dot == std::string_view::npos ? host_name.size() : dot) <= kMaxBaseLength;
}

std::string alias_stem(std::string_view host_name) {
  return alias_characters(base_of(host_name), kStemLength);
}

std::vector<std::string> short_aliases(const std::vector<std::string>& names) {
  std::vector<std::string> aliases(names.size());
  // Every alias must name one entry only: a number whose alias is a real short name of the
  // directory, or was given already (a cut stem can meet another), is passed over.
  std::set<std::string> in_use;
  for (const auto& name : names) {
    if (rules_keep_name(name)) in_use.insert(ascii_upper(name));
  }
  std::map<std::string, int> last;  // stem: the last number given with it
  for (size_t i = 0; i < names.size(); ++i) {
    if (rules_keep_name(names[i])) continue;
    const std::string stem = alias_stem(names[i]);
    const std::string extension = alias_extension(names[i]);
    std::string alias;
    do {
      alias = numbered(stem, ++last[stem]) + (extension.empty() ? "" : "." + extension);
    } while (!in_use.insert(alias).second);
    aliases[i] = alias;
  }
  return aliases;
}

}  // namespace duelsort
