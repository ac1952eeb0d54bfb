// The most items a list holds: the ranking's item slots, and the longest list an answer journal
// can be of.
#pragma once

namespace duelsort {

inline constexpr int kItemCapacity = 200;

}  // namespace duelsort
