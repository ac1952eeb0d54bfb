// The key capabilities of a terminfo entry, as the terminal keys they stand for.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/terminal/term_input.hpp"
#include "host/terminal/terminfo_entry.hpp"

namespace duelsort {

// The capabilities of `entry` that start with ESC; lower function key numbers come last, so that
// they win where an entry gives two keys one sequence.
std::vector<std::pair<std::string, TermInput>> terminfo_keys(const TerminfoEntry& entry);

}  // namespace duelsort
