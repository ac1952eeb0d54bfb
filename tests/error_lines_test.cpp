// The lines for standard error: control bytes shown, and a long line kept short.
#include "host/terminal/error_lines.hpp"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace duelsort
