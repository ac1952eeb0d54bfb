// Typed names to normalised names, and their lookup on a real directory tree.
#include "services/file_names.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "channel_test_support.hpp"
#include "host/files/files.hpp"
#include "services/channels.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

using testing::error_of;
using testing::ScratchDirectory;
using testing::write_file;

// Each test here starts with the error trap armed on a handler that does nothing. The lambda
// captures nothing, so the trap holds no reference to a test's locals once that test has returned.
class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    arm_error_trap([] {});
  }
};

// Every name is normalised as if typed in /home/user. That directory keeps its own letters in the
// result, while the typed parts go to upper case.
TEST_F(FileNames, TypedNamesNormalise) {
  const std::string long_base(120, 'A');
  // A part without a dot is split after eight characters: abcdefghij becomes ABCDEFGH.IJ. With
  // .txt behind it the name would need two dots, so it is refused. From /home/user two `..` reach
  // the root and a third is an error. A forbidden character outweighs an absent drive:
  // d:\fruit.txt gives kDeviceUnavailable, but d:\bad* gives kBadFileName.
  const struct {
    const char* typed;
    std::string full_name;  // "" when `error` is raised
    int error;
  } cases[] = {
      {"fruit.txt", "C:\\home\\user\\FRUIT.TXT", 0},
      {"Fruit.Txt", "C:\\home\\user\\FRUIT.TXT", 0},
      {"c:fruit.txt", "C:\\home\\user\\FRUIT.TXT", 0},
      {"C:\\lists\\fruit.txt", "C:\\LISTS\\FRUIT.TXT", 0},
      {"/lists/fruit.txt", "C:\\LISTS\\FRUIT.TXT", 0},
      {"sub/deeper\\x", "C:\\home\\user\\SUB\\DEEPER\\X", 0},
      {".\\a\\.\\b", "C:\\home\\user\\A\\B", 0},
      {"a\\..\\b", "C:\\home\\user\\B", 0},
      {"..\\other.txt", "C:\\home\\OTHER.TXT", 0},
      {"..\\..\\top", "C:\\TOP", 0},
      {"a\\\\b", "C:\\home\\user\\A\\B", 0},
      {"abcdefghij", "C:\\home\\user\\ABCDEFGH.IJ", 0},
      {"abcdefgh.extension", "C:\\home\\user\\ABCDEFGH.EXTENSION", 0},
      {"fruit.", "C:\\home\\user\\FRUIT", 0},
      {".profile", "C:\\home\\user\\.PROFILE", 0},
      {"my list.txt", "C:\\home\\user\\MY LIST.TXT", 0},
      {"x~y!z#(1)&'", "C:\\home\\user\\X~Y!Z#(1.)&'", 0},
      {"\\", "C:\\", 0},
      {"abcdefghij.txt", "", kBadFileName},
      {"a.b.c", "", kBadFileName},
      {"..\\..\\..\\x", "", kBadFileName},
      {"\\..", "", kBadFileName},
      {"...", "", kBadFileName},
      {"..x", "", kBadFileName},
      {"a\\..b\\c", "", kBadFileName},
      {"fruit*.txt", "", kBadFileName},
      {"fruit?.txt", "", kBadFileName},
      {"a+b", "", kBadFileName},
      {"a,b", "", kBadFileName},
      {"a;b", "", kBadFileName},
      {"a<b", "", kBadFileName},
      {"a=b", "", kBadFileName},
      {"a>b", "", kBadFileName},
      {"a[b", "", kBadFileName},
      {"a]b", "", kBadFileName},
      {"a|b", "", kBadFileName},
      {"a\"b", "", kBadFileName},
      {"ab:c", "", kBadFileName},
      {"a:b", "", kDeviceUnavailable},
      {"lpt4:", "", kBadFileName},
      {"a\tb", "", kBadFileName},
      {"caf\x82", "", kBadFileName},
      {"del\x7f", "", kBadFileName},
      {"d:fruit.txt", "", kDeviceUnavailable},
      {"d:\\fruit.txt", "", kDeviceUnavailable},
      {"d:\\bad*", "", kBadFileName},
  };
  for (const auto& c : cases) {
    // Declared outside the lambda so that the result outlives the call, and anew for each row so
    // that an earlier row's name cannot pass for this one's.
    FileName name;
    const int error = error_of([&] { name = normalise_file_name(c.typed, "/home/user"); });
    EXPECT_EQ(error, c.error) << c.typed;
    // A name that raised was not assigned, so full_name has a meaning only in the rows that expect
    // success.
    if (c.error == 0) {
      EXPECT_EQ(name.full_name, c.full_name) << c.typed;
    }
  }
}

// C: counts as two characters, and each separator or dot as one: 2 + 9 + 10 + 108 = 129. The 126
// letters at the end of the test make 2 + 1 + 126 = 129 too, until the dot put in after the eighth
// letter brings them to 130.
TEST_F(FileNames, TheLimitCountsTheTypedPartsOnly) {
  // C:, \AAAAAAAA, \BBBBBBBB. and 108 characters of extension make 129; one more is too many.
  const std::string parts =
      std::string(8, 'A') + "\\" + std::string(8, 'B') + "." + std::string(108, 'C');
  FileName name;
  // The leading backslash roots the name, so the working directory has no part in it.
  EXPECT_EQ(error_of([&] { name = normalise_file_name("\\" + parts, "/"); }), 0);
  EXPECT_EQ(error_of([&] { normalise_file_name("\\" + parts + "B", "/"); }), kBadFileName);
  // A long working directory of any case never makes a name bad.
  const std::string deep = "/" + std::string(200, 'w') + "/Lower/Case";
  // A failure must stop the test here, since back() on an empty host_prefix is undefined. `Case`
  // keeps its small letters because the prefix comes from the host and is not normalised.
  ASSERT_EQ(error_of([&] { name = normalise_file_name(parts, deep); }), 0);
  EXPECT_EQ(name.host_prefix.back(), "Case");
  // The ninth-character dot counts: eight letters, a dot and the rest.
  EXPECT_EQ(error_of([] { normalise_file_name(std::string(126, 'C'), "/"); }), kBadFileName);
}

// The typed names are relative and no directory is passed with them, so the expected paths hold
// only while the scratch directory is the working directory.
TEST_F(FileNames, PartsAreFoundOnTheHostWithoutRegardToCase) {
  ScratchDirectory scratch;
  std::filesystem::create_directories(scratch / "Lists/Old");
  write_file(scratch / "Lists/Old/fruit.TXT", "x");
  // Normalising turns the typed exact.txt into EXACT.TXT, so the upper-case file is the exact
  // match and wins over the one spelt as typed.
  write_file(scratch / "Lists/exact.txt", "lower");
  write_file(scratch / "Lists/EXACT.TXT", "upper");
  // Neither spelling is the upper-case one, so order decides: `M` (0x4D) sorts before `m` (0x6D).
  write_file(scratch / "Lists/Mixed.txt", "M");
  write_file(scratch / "Lists/mixed.TXT", "m");
  const std::string here = scratch.path().string();
  const std::string dir = here + "/Lists/";
  // `path` is checked even when nothing is found. A missing last part gives the path where the
  // file would be created; a missing directory ends the path at that directory, so x.txt is absent
  // after NONE. A directory as the last part counts as Found::file.
  const struct {
    const char* typed;
    HostPath::Found found;
    std::string path;
  } cases[] = {
      {"lists\\old\\fruit.txt", HostPath::Found::file, dir + "Old/fruit.TXT"},
      {"lists\\exact.txt", HostPath::Found::file, dir + "EXACT.TXT"},  // exact match first
      {"lists\\mixed.txt", HostPath::Found::file, dir + "Mixed.txt"},  // first in name order
      {"LISTS\\NEW.DAT", HostPath::Found::missing, dir + "NEW.DAT"},   // created upper case
      {"lists\\none\\x.txt", HostPath::Found::directory_missing, dir + "NONE"},
      {"lists", HostPath::Found::file, here + "/Lists"},
  };
  for (const auto& c : cases) {
    // Normalising gives LISTS\OLD\FRUIT.TXT for the first row, and the lookup then turns each part
    // back into the host's spelling, Lists/Old/fruit.TXT.
    const HostPath where = find_host_path(normalise_file_name(Text(c.typed)));
    EXPECT_EQ(where.found, c.found) << c.typed;
    EXPECT_EQ(where.path, c.path) << c.typed;
  }
}

// The lookups in a directory that the process may search but not list; "" when all are right.
std::string unlistable_lookups(const std::string& dir) {
  const struct {
    const char* typed;
    HostPath::Found found;
    // The last part of the expected path. For a missing name it is the normalised upper-case form,
    // not what was typed.
    const char* entry;
  } cases[] = {
      {"shared\\fruit.txt", HostPath::Found::file, "fruit.txt"},  // as typed
      {"shared\\upper.txt", HostPath::Found::file, "UPPER.TXT"},  // upper case
      {"shared\\Mixed.Txt", HostPath::Found::file, "Mixed.Txt"},
      {"shared\\mixed.txt", HostPath::Found::missing, "MIXED.TXT"},  // no other case is tried
      {"shared\\FRUIT.TXT", HostPath::Found::missing, "FRUIT.TXT"},
      {"shared\\longername", HostPath::Found::missing, "LONGERNA.ME"},  // the rules changed it
  };
  // Mismatches are gathered as text because the caller runs this in a child process, where a
  // failed EXPECT would not reach the parent's results.
  std::string wrong;
  for (const auto& c : cases) {
    const HostPath where = find_host_path(normalise_file_name(Text(c.typed)));
    if (where.found != c.found || where.path != dir + c.entry) {
      wrong += std::string(c.typed) + " gave " + where.path + "\n";
    }
  }
  return wrong;
}

// Searched but not listed (mode 0711, another user's): only the name as typed and its upper case
// can be asked for. Root may list any directory, so the lookups run as nobody where the test is
// root, and in a directory its owner may not list where it is not.
TEST_F(FileNames, ADirectoryThatCannotBeListedIsAskedForTheTypedNameOnly) {
  ScratchDirectory scratch;
  std::filesystem::create_directories(scratch / "Shared");
  // The files must be made before the permissions change. Mixed.Txt and longername are there to be
  // missed: they exist, but not under a spelling that is asked for.
  for (const char* name : {"fruit.txt", "UPPER.TXT", "Mixed.Txt", "longername"}) {
    write_file(scratch / ("Shared/" + std::string(name)), "x");
  }
  const bool root = geteuid() == 0;
  using std::filesystem::perms;
  // Root's directory gets mode 0711, which nobody may search but not list. Otherwise the owner
  // gives up its own read permission, leaving 0300.
  std::filesystem::permissions(scratch / "Shared",
                               root ? perms::owner_all | perms::group_exec | perms::others_exec
                                    : perms::owner_write | perms::owner_exec);
  const std::string dir = scratch.path().string() + "/Shared/";
  // The block runs in a child, so giving up root there leaves the test runner's ids alone. The
  // group goes first, because a process that has left user 0 may no longer change it. Exit code 1
  // means wrong lookups, listed on stderr.
  EXPECT_EXIT(
      {
        constexpr uid_t kNobody = 65534;
        if (root && (setresgid(kNobody, kNobody, kNobody) != 0 ||
                     setresuid(kNobody, kNobody, kNobody) != 0)) {
          // A code of its own tells a failed change of ids from a wrong lookup.
          _exit(2);
        }
        const std::string wrong = unlistable_lookups(dir);
        std::fputs(wrong.c_str(), stderr);
        _exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Without read permission a recursive removal could not go through the directory.
  std::filesystem::permissions(scratch / "Shared", perms::owner_all);
}

}  // namespace
}  // namespace duelsort

namespace duelsort {
namespace {

TEST(LinuxListNames, AnExistingLinuxNameGivesTheNameTheRulesReachItBy) {
  testing::start_trapped_channels();
  testing::ScratchDirectory scratch;
  // The value is copied at once, as a later setenv may invalidate the pointer. Afterwards the
  // pointer serves only to tell whether HOME was set.
  const char* home_at_start = std::getenv("HOME");
  const std::string saved_home = home_at_start != nullptr ? home_at_start : "";
  std::filesystem::create_directories(scratch / "home" / "Documents");
  for (const char* name :
       {"candidates-437.txt", "z\xC3\xBCrich.txt", "fruit.txt", "home/Documents/films list.txt"}) {
    testing::write_file(scratch / name, "x\n");
  }
  // Two directories differing in case alone: the rules settle on LISTS, which is empty, so a.txt
  // in the other one stays out of reach.
  std::filesystem::create_directory(scratch / "Lists");
  std::filesystem::create_directory(scratch / "LISTS");
  testing::write_file(scratch / "Lists" / "a.txt", "x\n");
  ::setenv("HOME", (scratch / "home").c_str(), 1);
  // An alias is the first six usable letters, ~1 and the extension. The blank in `films list` is
  // dropped, giving FILMSL~1, and so is the accented letter, giving ZRICH~1. A part that already
  // fits, such as `home`, stays as it is.
  const struct {
    const char* what;
    std::string typed;  // code page 437 bytes, as the line editor gives them
    std::string opened;
  } cases[] = {
      {"refused by the rules (64)", "candidates-437.txt", "CANDID~1.TXT"},
      {"typed with a code page 437 letter, read as UTF-8", "z\x81rich.txt", "ZRICH~1.TXT"},
      {"not found by the rules (53), found with its blank", "home/Documents/films list.txt",
       "home\\DOCUME~1\\FILMSL~1.TXT"},
      {"from the home", "~/Documents/films list.txt", "home\\DOCUME~1\\FILMSL~1.TXT"},
      {"a name the rules open stays", "FRUIT.TXT", "FRUIT.TXT"},
      {"case is kept: another case is not the file", "Candidates-437.TXT", "Candidates-437.TXT"},
      {"missing either way", "no-such-list.txt", "no-such-list.txt"},
      {"a device word stays", "LPT1:", "LPT1:"},
      {"the rules find LISTS before Lists: no name reaches Lists/a.txt", "Lists/a.txt",
       "Lists/a.txt"},
  };
  for (const auto& c : cases) {
    // Each row is asked with the setting on and then off; off, the typed bytes must come back
    // unchanged.
    set_linux_file_conventions(true);
    EXPECT_EQ(linux_list_name(Text(c.typed)).bytes(), c.opened) << c.what;
    set_linux_file_conventions(false);
    EXPECT_EQ(linux_list_name(Text(c.typed)).bytes(), c.typed) << "without the setting";
  }
  // Outside the working directory the name starts at the root.
  std::filesystem::current_path(scratch / "home");
  // The loop above left the setting off.
  set_linux_file_conventions(true);
  EXPECT_EQ(linux_list_name(Text("../candidates-437.txt")).bytes(), "..\\CANDID~1.TXT");
  std::filesystem::current_path(scratch / "home" / "Documents");
  ::unsetenv("HOME");
  // With HOME unset there is nothing to put in place of ~, so the typed name comes back whole.
  EXPECT_EQ(linux_list_name(Text("~/Documents/films list.txt")).bytes(),
            "~/Documents/films list.txt")
      << "no home";
  ::setenv("HOME", (scratch / "home").c_str(), 1);
  // The scratch directory's own alias depends on what else /tmp holds: the name must reach it.
  const std::string rooted(linux_list_name(Text("~/../fruit.txt")).bytes());
  EXPECT_TRUE(rooted.starts_with("\\") && rooted.ends_with("\\home\\..\\fruit.txt")) << rooted;
  std::string found;
  // The text alone cannot be foretold, so the name is looked up again and must lead to the same
  // file.
  EXPECT_EQ(look_up_typed_name(rooted, found), 0);
  EXPECT_TRUE(same_file(found, scratch / "fruit.txt")) << found;
  // An unset HOME and an empty one are different states, so each is put back as it was.
  if (home_at_start != nullptr) {
    ::setenv("HOME", saved_home.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

}  // namespace
}  // namespace duelsort
