/*
 * Refuses bytes outside 32 to 126 and the listed punctuation; blank, dot, slash and backslash
 * pass.
 */
#include "services/name_rules.hpp"

#include <string_view>

namespace duelsort {
namespace {

constexpr std::string_view kBadCharacters = "\"+,:;<=>[]|*?";

}  // namespace

bool is_bad_name_character(unsigned char c) {
  return c < 32 || c >= 127 || kBadCharacters.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace duelsort
