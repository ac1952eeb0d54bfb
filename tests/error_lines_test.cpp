// The lines for standard error: control bytes shown, and what a print command said kept short.
#include "host/terminal/error_lines.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/printer/command_errors.hpp"

namespace duelsort {
namespace {

TEST(ErrorLines, ControlBytesAreShownNotSent) {
  const struct {
    std::string text;
    std::string shown;
    bool utf8 = true;  // the terminal's character set: UTF-8, or one of a byte each
  } cases[] = {
      {"plain /home/ann/list.jnl", "plain /home/ann/list.jnl"},
      {"x/\x1b]0;T\a\x1b[2J", "x/^[]0;T^G^[[2J"},
      {std::string("nul\0tab\tcr\r\x7f", 12), "nul^@tab^Icr^M^?"},
      {"Z\xc3\xbcrich \xc2\x9b"
       "2J \xc2\xa0",
       "Z\xc3\xbcrich \\xC2\\x9B2J \xc2\xa0"},
      // A byte of no well-formed character: a C1 byte is CSI to some terminals, and the others
      // would show as replacement signs.
      {"\xc2", "\\xC2"},
      {"\xff\xfe\xc3 ok", "\\xFF\\xFE\\xC3 ok"},
      {"x/\x9b"
       "2J \xe2\x9b \xe2\x80\x9b \xf0\x9f\x98\x80",
       "x/\\x9B2J \\xE2\\x9B \xe2\x80\x9b \xf0\x9f\x98\x80"},
      {"\xe0\x80\x9b \xed\xa0\x80", "\\xE0\\x80\\x9B \\xED\\xA0\\x80"},  // overlong, surrogate
      {"\xe9t\xe9 \xc4\x9b \xff", "\xe9t\xe9 \xc4\\x9B \xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(visible_text(c.text, c.utf8), c.shown) << c.shown;
}

TEST(ErrorLines, ALongLineKeepsItsStartAndEndAroundAMark) {
  const std::string y(100000, 'y');
  const std::string cut = shown_line("  " + y + " end", true);
  EXPECT_LE(cut.size(), kMostShownBytes);
  EXPECT_TRUE(cut.starts_with("  yyy")) << cut;
  EXPECT_TRUE(cut.ends_with("yyy end")) << cut;
  EXPECT_NE(cut.find("y[...]y"), std::string::npos) << cut;
  const std::string fits(kMostShownBytes, 'f');
  EXPECT_EQ(shown_line(fits, true), fits);
  // Never through a character or a shown control byte: only whole ones on each side.
  const struct {
    std::string unit;
    std::string shown;
  } units[] = {{"\xe2\x82\xac", "\xe2\x82\xac"}, {"\x1b", "^["}, {"\xff", "\\xFF"}};
  for (const auto& u : units) {
    std::string many;
    for (int i = 0; i < 500; ++i) many += u.unit;
    const std::string shown = shown_line(many, true);
    const size_t mark = shown.find("[...]");
    ASSERT_NE(mark, std::string::npos) << u.shown;
    EXPECT_EQ(mark % u.shown.size(), 0u) << u.shown;
    EXPECT_EQ((shown.size() - mark - 5) % u.shown.size(), 0u) << u.shown;
    EXPECT_EQ(shown.substr(0, u.shown.size()), u.shown);
    EXPECT_EQ(visible_text(shown, true), shown) << "written as it stands";
  }
}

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
