// The command tail as the program reads it: the arguments joined, blanks dropped, letters folded.
#include "services/command_tail.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace duelsort {
namespace {

TEST(CommandTail, ArgumentsJoinedBlanksDroppedLettersFolded) {
  const struct {
    std::vector<std::string> arguments;
    std::string tail;
  } cases[] = {
      {{}, ""},         {{"lpt2"}, "LPT2"},
      {{"   "}, ""},    {{"  two", "words "}, "TWO WORDS "},
      {{"", "x"}, "X"}, {{"\tTab", "\x82z"}, "\tTAB \x82Z"},
  };
  for (const auto& c : cases) {
    start_command_tail(c.arguments);
    EXPECT_EQ(command_tail(), Text(c.tail));
  }
}

}  // namespace
}  // namespace duelsort
