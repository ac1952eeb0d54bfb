// The command tail: the words typed after the program's name, as the program reads them.
#pragma once

#include <string>
#include <vector>

#include "services/text.hpp"

namespace duelsort {

// The arguments after the program's name, for the rest of the run.
void start_command_tail(std::vector<std::string> words);
void reset_command_tail();  // no arguments

// The arguments joined by single blanks, leading blanks dropped, a to z upper-cased.
Text command_tail();

}  // namespace duelsort
