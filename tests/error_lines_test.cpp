// The lines for standard error: control bytes shown, not sent.
#include "host/error_lines.hpp"

#include <gtest/gtest.h>

#include <string>

namespace duelsort::host {
namespace {

TEST(ErrorLines, ControlBytesAreShownNotSent) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain /home/ann/list.jnl", "plain /home/ann/list.jnl"},
      {"x/\x1b]0;T\a\x1b[2J", "x/^[]0;T^G^[[2J"},
      {std::string("nul\0tab\tcr\r\x7f", 12), "nul^@tab^Icr^M^?"},
      {"Z\xc3\xbcrich \xc2\x9b"
       "2J \xc2\xa0",
       "Z\xc3\xbcrich \\xC2\\x9B2J \xc2\xa0"},
      {"\xc2", "\xc2"},
  };
  for (const auto& c : cases) EXPECT_EQ(visible_text(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace duelsort::host
