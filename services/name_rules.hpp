// The disk name rules that both the typed names and the short aliases of host names follow.
#pragma once

#include <cstddef>

namespace duelsort {

// C:\ and the typed parts with their backslashes hold at most this many characters.
inline constexpr int kMaxFullNameLength = 129;
// A part's base keeps at most eight characters; past them the rules begin the extension.
inline constexpr std::size_t kMaxBaseLength = 8;

// Control bytes, bytes from 127 up, the double quote, the wildcards * and ?, and + , : ; < = > [ ]
// and |: a name holding one is bad.
bool is_bad_name_character(unsigned char c);

}  // namespace duelsort
