// What a print command said on its standard error, kept short, and the complaint that names it.
#include "host/printer/command_errors.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/terminal/error_lines.hpp"

namespace duelsort {
namespace {

// What a command wrote on its standard error, as the printer keeps it from a real pipe.
std::vector<std::string> kept_of(const std::string& said) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  CommandErrors errors;
  errors.attach(File(ends[0]));
  for (size_t at = 0; at < said.size();) {
    const ssize_t n = ::write(ends[1], said.data() + at, std::min<size_t>(said.size() - at, 4096));
    EXPECT_GT(n, 0);
    at += static_cast<size_t>(n);
    errors.take_waiting();
  }
  ::close(ends[1]);
  errors.take_waiting();
  EXPECT_EQ(errors.fd(), -1) << "the end of the data closes the pipe";
  return errors.last_lines(kCommandLinesShown);
}

TEST(CommandErrors, TheLastFewLinesOfTheLast2KB) {
  const std::string long_line(3000, 'x');
  const struct {
    const char* what;
    std::string said;
    std::vector<std::string> kept;
  } cases[] = {
      {"nothing", "", {}},
      {"one line, CR LF", "lp: no such queue\r\n", {"lp: no such queue"}},
      {"blank lines left out", "\n  \nfirst\n\n\tsecond", {"first", "\tsecond"}},
      {"the last four", "1\n2\n3\n4\n5\n6\n", {"3", "4", "5", "6"}},
      {"a line the limit cut, alone", long_line, {"..." + long_line.substr(3000 - 2048)}},
      {"a line the limit cut, with a whole one after it", long_line + "\nlast\n", {"last"}},
  };
  for (const auto& c : cases) EXPECT_EQ(kept_of(c.said), c.kept) << c.what;
}

TEST(CommandErrors, AComplaintNamingALongCommandFitsAFewRows) {
  // A setting that holds a whole script: the line naming it keeps its start and what failed.
  const std::string command = "cat >/dev/null; " + std::string(5000, ':') + "; exit 1";
  const CommandErrors nothing_said;
  const std::vector<std::string> lines =
      command_complaint(1, command, "failed with exit status 1", nothing_said, true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LE(lines[0].size(), kMostShownBytes);
  EXPECT_TRUE(lines[0].starts_with("duelsort: LPT1: the print command \"cat >/dev/null; ::"))
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with(":; exit 1\" failed with exit status 1")) << lines[0];
}

}  // namespace
}  // namespace duelsort
