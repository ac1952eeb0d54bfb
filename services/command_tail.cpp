/*
 * Keeps the argument words in one function-local list and builds the tail from it afresh on each
 * call.
 */
#include "services/command_tail.hpp"

#include <string>
#include <utility>

#include "host/text/ascii.hpp"

namespace duelsort {
namespace {

std::vector<std::string>& arguments() {
  static std::vector<std::string> words;
  return words;
}

}  // namespace

void start_command_tail(std::vector<std::string> words) {
  arguments() = std::move(words);
}

void reset_command_tail() {
  arguments().clear();
}

Text command_tail() {
  std::string line;
  for (size_t i = 0; i < arguments().size(); ++i) {
    if (i > 0) line += ' ';
    line += arguments()[i];
  }
  // A line that is empty or all blanks gives npos and is erased whole.
  const size_t first = line.find_first_not_of(' ');
  line.erase(0, first == std::string::npos ? line.size() : first);
  line = ascii_upper(line);
  // Cut only after the erase, so leading blanks use up none of the limit.
  if (line.size() > static_cast<size_t>(kMaxTextLength)) line.resize(kMaxTextLength);
  return Text(line);
}

}  // namespace duelsort
