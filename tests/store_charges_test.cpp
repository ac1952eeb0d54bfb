// What the text store is charged for: the program's literal texts cost nothing, and an open
// channel's name costs what the name rules made of it, wherever the working directory stands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "channel_test_support.hpp"
#include "services/pc_clock.hpp"
#include "services/runtime_errors.hpp"
#include "services/text.hpp"

namespace duelsort {
namespace {

using testing::error_of;
using testing::ScratchDirectory;
using testing::write_file;

class StoreCharges : public ::testing::Test {
 protected:
  void SetUp() override { testing::start_trapped_channels(); }

  ScratchDirectory scratch;
};

TEST_F(StoreCharges, LiteralsAreFreeAndWhatIsMadeFromThemIsCharged) {
  const int before = text_store().used();
  {
    const Text literal("Untrapped Error: ");
    EXPECT_EQ(text_store().used(), before) << "a literal is a constant of the program";
    const Text copy(literal);
    EXPECT_EQ(text_store().used(), before + TextStore::cost_of(17));
    const Text joined = concat_texts(literal, "x");
    EXPECT_EQ(text_store().used(), before + TextStore::cost_of(17) + TextStore::cost_of(18));
  }
  EXPECT_EQ(text_store().used(), before);

  // With the store full a literal still stands; a text made at run time raises 14.
  const Text ballast(std::string(static_cast<size_t>(kMaxTextLength), 'b'));
  const Text more(std::string(static_cast<size_t>(text_store().available() - 2), 'b'));
  ASSERT_LT(text_store().available(), 4);
  EXPECT_EQ(error_of([] { const Text t("Untrapped Error: "); }), 0);
  EXPECT_EQ(error_of([] { const Text t(std::string("Untrapped Error: ")); }), kOutOfStringSpace);
  EXPECT_EQ(error_of([] { date_text(); }), kOutOfStringSpace) << "the date is made, not a literal";
}

TEST_F(StoreCharges, AChannelCostsTheSameAtAnyDepthOfTheWorkingDirectory) {
  // A deep working directory with long lower-case names, and the root of the scratch directory.
  std::filesystem::path deep = scratch.path();
  for (int level = 0; level < 6; ++level) deep /= std::string(40, static_cast<char>('a' + level));
  std::filesystem::create_directories(deep);
  const auto cost_in = [](const std::filesystem::path& where, const char* name) {
    write_file(where / "LIST.TXT", "one\r\n");
    std::filesystem::current_path(where);
    const int before = text_store().used();
    open_channel(name, ChannelMode::input, 1);
    const int cost = text_store().used() - before;
    close_all_channels();
    return cost;
  };
  const int shallow = cost_in(scratch.path(), "list.txt");
  EXPECT_EQ(cost_in(deep, "list.txt"), shallow);
  EXPECT_EQ(cost_in(deep, "./list.txt"), shallow) << "the same name after the rules";
  // What the rules made of the typed name: C:\LIST.TXT.
  EXPECT_EQ(shallow, kChannelRecordCost + kChannelBufferSize + TextStore::cost_of(11));
  std::filesystem::current_path(scratch.path());
}

}  // namespace
}  // namespace duelsort
