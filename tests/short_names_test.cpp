// Short aliases of long host names, and the names reached through them on a real directory tree.
#include "services/short_names.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "channel_test_support.hpp"
#include "services/file_names.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

using testing::error_of;
using testing::ScratchDirectory;
using testing::write_file;

TEST(ShortNames, NamesTheRulesKeepHaveNoAlias) {
  // A kept name has at most eight characters before its only dot and no character the rules
  // refuse. Such a name can be typed as it stands, so it needs no alias.
  const struct {
    const char* name;
    bool kept;
  } cases[] = {
      {"fruit.txt", true},      {"FRUIT.TXT", true},
      {"abcdefgh", true},       {"abcdefgh.extension", true},  // the extension is not limited
      {".profile", true},       {"my list.txt", true},
      {"x~y!z#(1", true},       {"x~y!z#(1)&'", false},
      {"Documents", false},  // a ninth character gets a dot of its own
      {"abcdefghi.txt", false}, {"holiday-destinations.txt", false},
      {"a.b.c", false},         {"fruit.", false},
      {"..x", false},           {"...", false},
      {"a+b", false},           {"back\\slash", false},
      {"Z\xc3\xbcrich", false}, {"tab\there", false},
  };
  for (const auto& c : cases) EXPECT_EQ(rules_keep_name(c.name), c.kept) << c.name;
  EXPECT_TRUE(rules_keep_name("a." + std::string(124, 'x')));  // C:\ and 126 make 129
  EXPECT_FALSE(rules_keep_name("a." + std::string(125, 'x')));
}

TEST(ShortNames, AliasesInADirectory) {
  // In name order, as a directory listing is searched.
  std::vector<std::string> names = {
      "Documents",
      "Trips Abroad",
      "abcdefgh.extension",
      "holiday-destinations.txt",
      "holiday-homes.text",
      "holiday.list.old",
      "holidays 2024",
      "my.list.Txt-file",
      "fruit.",
      "...",
      "Z\xc3\xbcrich-2024.\xc3\xa9t\xc3\xa9",
      "+++.c++",
  };
  // Numbers are handed out in byte order. '-' sorts before '.', and '.' before 's', which gives
  // the four holiday names 1 to 4 in the order they are listed above.
  std::sort(names.begin(), names.end());
  const std::vector<std::string> aliases = short_aliases(names);
  const struct {
    const char* name;
    const char* alias;
  } expected[] = {
      {"Documents", "DOCUME~1"},
      {"Trips Abroad", "TRIPSA~1"},
      {"abcdefgh.extension", ""},
      {"holiday-destinations.txt", "HOLIDA~1.TXT"},
      {"holiday-homes.text", "HOLIDA~2.TEX"},
      {"holiday.list.old", "HOLIDA~3.OLD"},
      {"holidays 2024", "HOLIDA~4"},
      {"my.list.Txt-file", "MYLIST~1.TXT"},
      {"fruit.", "FRUIT~1"},
      {"...", "~2"},
      {"Z\xc3\xbcrich-2024.\xc3\xa9t\xc3\xa9", "ZRICH-~1.T"},
      {"+++.c++", "~1.C"},
  };
  for (const auto& e : expected) {
    // Sorting moved the names, and the aliases come back in the same order as the names, so the
    // position is looked up by name.
    const auto at = std::find(names.begin(), names.end(), e.name) - names.begin();
    EXPECT_EQ(aliases[static_cast<size_t>(at)], e.alias) << e.name;
  }
}

TEST(ShortNames, ALongNumberShortensTheStem) {
  std::vector<std::string> names;
  for (int i = 0; i < 11; ++i)
    names.push_back("holiday-" + std::string(1, static_cast<char>('a' + i)) + ".txt");
  const std::vector<std::string> aliases = short_aliases(names);
  EXPECT_EQ(aliases[0], "HOLIDA~1.TXT");
  EXPECT_EQ(aliases[8], "HOLIDA~9.TXT");
  // Stem, tilde and number share eight characters. ~9 leaves room for six letters of the stem, ~10
  // only for five.
  EXPECT_EQ(aliases[9], "HOLID~10.TXT");
  EXPECT_EQ(aliases[10], "HOLID~11.TXT");
}

TEST(ShortNames, ANumberWhoseAliasIsTakenIsPassedOver) {
  // Every alias names one entry: a real short name or an alias already given is skipped, so no
  // long name is hidden behind another name.
  const struct {
    std::vector<std::string> names;  // in name order
    // One entry per name, in the same order; it is empty for a name that is its own short name.
    std::vector<std::string> aliases;
  } cases[] = {
      {{"HOLIDA~1.TXT", "holiday-destinations.txt", "holiday-homes.txt"},
       {"", "HOLIDA~2.TXT", "HOLIDA~3.TXT"}},
      {{"docume~1", "Documents"}, {"", "DOCUME~2"}},
      {{"HOLIDA~1.DOC", "holiday-destinations.txt"}, {"", "HOLIDA~1.TXT"}},  // another extension
  };
  for (const auto& c : cases) EXPECT_EQ(short_aliases(c.names), c.aliases) << c.names.back();

  // The tenth of two stems that share five characters would both be HOLID~10.
  std::vector<std::string> names;
  // Makes twenty names, ten for each stem. The stems differ in their sixth letter, so each counts
  // its own numbers up to 9. At ten both are cut to HOLID: holiday-j takes HOLID~10, and
  // holidbay-j has to pass on to HOLID~11.
  for (const char* stem : {"holiday-", "holidbay-"}) {
    for (char c = 'a'; c < 'a' + 10; ++c) names.push_back(stem + std::string(1, c) + ".txt");
  }
  const std::vector<std::string> aliases = short_aliases(names);
  EXPECT_EQ(aliases[9], "HOLID~10.TXT");
  EXPECT_EQ(aliases[18], "HOLIDB~9.TXT");
  EXPECT_EQ(aliases[19], "HOLID~11.TXT");
}

// Builds a tree in which aliases are needed at several levels, with one real name, HOLIDA~1.TXT,
// that spells the same as the alias holiday-zzz.txt would otherwise get.
class AliasLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a trap, an error raised by a lookup would end the program instead of reaching the
    // test.
    arm_error_trap([] {});
    std::filesystem::create_directories(scratch_ / "Documents/Trips Abroad/holiday-sub.dir");
    write_file(scratch_ / "Documents/Trips Abroad/holiday-destinations.txt", "far");
    write_file(scratch_ / "Documents/Trips Abroad/holiday-homes.txt", "near");
    write_file(scratch_ / "Documents/HOLIDA~1.TXT", "a real short name");
    write_file(scratch_ / "Documents/holiday-zzz.txt", "after the real short name");
  }
  HostPath find(const char* typed) {
    // The typed name first goes through the naming rules, with the scratch directory as the
    // working directory, and only the result is looked up on the host.
    return find_host_path(normalise_file_name(typed, scratch_.path().string()));
  }
  ScratchDirectory scratch_;
};

TEST_F(AliasLookup, PartsAreFoundThroughTheirAliases) {
  const std::string trips = scratch_.path().string() + "/Documents/Trips Abroad/";
  const struct {
    const char* typed;
    HostPath::Found found;
    std::string path;
  } cases[] = {
      {"DOCUME~1\\TRIPSA~1\\HOLIDA~1.TXT", HostPath::Found::file,
       trips + "holiday-destinations.txt"},
      {"docume~1/tripsa~1/holida~1.txt", HostPath::Found::file, trips + "holiday-destinations.txt"},
      {"DOCUME~1\\TRIPSA~1\\HOLIDA~3.DIR", HostPath::Found::file, trips + "holiday-sub.dir"},
      {"DOCUME~1\\TRIPSA~1\\HOLIDA~3.TXT", HostPath::Found::missing, trips + "HOLIDA~3.TXT"},
      {"DOCUME~1\\TRIPSA~1\\HOLIDA~2.TXT", HostPath::Found::file, trips + "holiday-homes.txt"},
      {"DOCUME~1\\TRIPSA~1\\HOLIDA~4.DIR", HostPath::Found::missing, trips + "HOLIDA~4.DIR"},
      // A real name comes before an alias that spells the same.
      {"DOCUME~1\\HOLIDA~1.TXT", HostPath::Found::file,
       scratch_.path().string() + "/Documents/HOLIDA~1.TXT"},
      {"DOCUME~1\\HOLIDA~2.TXT", HostPath::Found::file,
       scratch_.path().string() + "/Documents/holiday-zzz.txt"},
      {"DOCUME~2\\x.txt", HostPath::Found::directory_missing,
       scratch_.path().string() + "/DOCUME~2"},
  };
  for (const auto& c : cases) {
    const HostPath where = find(c.typed);
    EXPECT_EQ(where.found, c.found) << c.typed;
    EXPECT_EQ(where.path, c.path) << c.typed;
  }
}

TEST_F(AliasLookup, LongNamesTypedAsTheyStandAreNotFound) {
  // Documents is DOCUMENT.S by the rules, which names nothing.
  EXPECT_EQ(find("Documents\\x").found, HostPath::Found::directory_missing);
  write_file(scratch_ / "abcdefghij.txt", "never reached by its long name");
  // The file exists on disk, yet its name breaks the rules, so the lookup raises an error instead
  // of answering that nothing was found.
  EXPECT_EQ(error_of([&] { find("abcdefghij.txt"); }), kBadFileName);
}

}  // namespace
}  // namespace duelsort
