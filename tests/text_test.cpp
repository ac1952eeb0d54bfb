// Text values and the fixed-size text store they share.
#include "services/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_test_support.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

using testing::error_of;

class Texts : public ::testing::Test {
 protected:
  void SetUp() override { testing::start_trapped_channels(); }
};

std::string repeat(int count, char c) {
  return std::string(static_cast<size_t>(count), c);
}

TEST_F(Texts, OperationsOnBytes) {
  EXPECT_EQ(to_upper(Text("az\x82\xe1{`@[")), Text("AZ\x82\xe1{`@["));
  EXPECT_EQ(to_upper(""), Text(""));
  EXPECT_FALSE(texts_equal("A", "A "));
  EXPECT_FALSE(texts_equal("y", "Y"));
  EXPECT_TRUE(texts_equal(Text(std::string("a\0b", 3)), Text(std::string("a\0b", 3))));
  const Text name(repeat(20, 'N'));
  EXPECT_EQ(text_length(concat_texts(concat_texts(" Processing ", name), " ")), 33);
  EXPECT_EQ(text_length(""), 0);
}

TEST_F(Texts, EachTextCostsItsLengthPlusTwoRoundedUpToEven) {
  const int before = text_store().used();
  const struct {
    int length;
    int cost;
  } cases[] = {{0, 0}, {1, 4}, {2, 4}, {3, 6}, {255, 258}, {kMaxTextLength, 32770}};
  for (const auto& c : cases) {
    const Text t(repeat(c.length, 'x'));
    EXPECT_EQ(text_store().used() - before, c.cost) << c.length;
  }
  EXPECT_EQ(text_store().used(), before);
}

TEST_F(Texts, AssignmentCopiesAndReleases) {
  const int before = text_store().used();
  Text a = "first";
  Text b = a;
  b = "second one";
  EXPECT_EQ(a, Text("first"));
  EXPECT_EQ(b, Text("second one"));
  a = concat_texts(a, b);  // the result is taken over; the old text is released
  EXPECT_EQ(a, Text("firstsecond one"));
  EXPECT_EQ(text_store().used() - before, TextStore::cost_of(15) + TextStore::cost_of(10));
}

TEST_F(Texts, AFullStoreRaises14AndTheVariableKeepsItsText) {
  std::vector<Text> held;
  Text kept = "old value";
  // Fill the store until a 1,000-byte text no longer fits.
  while (text_store().available() >= TextStore::cost_of(1000)) held.emplace_back(repeat(1000, 'f'));
  EXPECT_EQ(error_of([&] { kept = Text(repeat(1000, 'n')); }), kOutOfStringSpace);
  EXPECT_EQ(error_of([&] { kept = concat_texts(kept, Text(repeat(990, 'c'))); }),
            kOutOfStringSpace);
  EXPECT_EQ(error_of([&] { kept = held.front(); }), kOutOfStringSpace);
  EXPECT_EQ(kept, Text("old value"));

  // Exchanging texts needs no space, so it works with the store full.
  swap_texts(kept, held.back());
  EXPECT_EQ(kept.length(), 1000);
  EXPECT_EQ(held.back(), Text("old value"));

  // Released space is one area again: freeing two texts makes room for one twice their size.
  held.erase(held.begin(), held.begin() + 2);
  EXPECT_EQ(error_of([&] { kept = Text(repeat(1900, 'n')); }), 0);
}

TEST_F(Texts, JoiningPastTheLengthLimitRaises5) {
  const Text half(repeat(16384, 'h'));
  EXPECT_EQ(error_of([&] { concat_texts(half, half); }), kIllegalFunctionCall);
  // The length is tested before the store: these two could never be joined in it anyway.
  const Text longest(repeat(kMaxTextLength, 'l'));
  EXPECT_EQ(error_of([&] { concat_texts(longest, "x"); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { concat_texts(longest, ""); }), kOutOfStringSpace);
}

}  // namespace
}  // namespace duelsort
