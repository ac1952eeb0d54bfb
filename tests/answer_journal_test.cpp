// The answer journal on real files in a scratch directory: its format, what a run finds in the
// file and does with it, the one write per answer, the syncs, and the troubles that turn it off.
#include "services/answer_journal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "channel_test_support.hpp"
#include "fake_clock.hpp"
#include "scripted_keys.hpp"
#include "services/keyboard.hpp"
#include "services/line_reading.hpp"
#include "services/pc_clock.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"
#include "small_disk.hpp"

namespace duelsort {
namespace {

using testing::read_file;
using testing::ScratchDirectory;
using testing::write_file;

// The journal in the one file `path`; "" for none.
void start_journal_at(const std::string& path) {
  JournalPlace place;
  // An empty path leaves the place as it was built, which the test without a setting relies on to
  // have no journal at all.
  if (!path.empty()) {
    place.kind = JournalPlace::Kind::file;
    place.path = path;
  }
  start_answer_journal(place);
}

// What the pairs of every pair's order take of a journal of `n` items: one answer a pair.
AnswersTaken every_pair(std::size_t n) {
  // Four items give 4 * 3 / 2 = 6, so ten answers in a file count as six. With no items the
  // unsigned n - 1 wraps round, but the product is still 0.
  return [n](std::string_view answers) { return std::min(answers.size(), n * (n - 1) / 2); };
}

// Each item goes through the charging constructor, so the lists built here take room in the text
// store as loaded ones do.
std::vector<Text> texts(const std::vector<std::string>& items) {
  std::vector<Text> out;
  for (const std::string& item : items) out.emplace_back(item);
  return out;
}

TEST(JournalFormat, TheHashIsFnv1a64OverEachItemAndACr) {
  struct Row {
    std::vector<std::string> items;
    std::uint64_t hash;
  };
  // No items leave the hash at its starting value, while one empty item still adds its CR. That CR
  // after each item is what keeps {"a", "b"} apart from {"ab"}, and an empty item in the middle
  // from none.
  const Row rows[] = {
      {{}, 0xcbf29ce484222325ULL},
      {{""}, 0xaf63c04c8601bcf8ULL},
      {{"a"}, 0x089bd707b544df33ULL},
      {{"a", "b"}, 0x4d9e0181d8aea9aaULL},
      {{"ab"}, 0xe72000190541f705ULL},
      {{"a", "", "b"}, 0xecf927a2d31071dfULL},
      {{"apple", "banana", "cherry", "date"}, 0xb7c3675784f04eb1ULL},
  };
  for (const Row& row : rows) {
    const std::vector<Text> items = texts(row.items);
    EXPECT_EQ(list_hash(items), row.hash) << row.items.size() << " items";
  }
}

// The hash is padded to sixteen digits, so 1 is written with fifteen zeros before it. An order's
// name is added to the line and to the file name only when it is not empty, which leaves every
// pair's order with the short forms.
TEST(JournalFormat, TheHeaderLineNamesFormatCountHashAndAnyOrderButEveryPairs) {
  EXPECT_EQ(journal_header({4, 0xb7c3675784f04eb1ULL, ""}),
            "DUELSORT journal 1 4 b7c3675784f04eb1\n");
  EXPECT_EQ(journal_header({0, 0x1ULL, ""}), "DUELSORT journal 1 0 0000000000000001\n");
  EXPECT_EQ(journal_header({4, 0xb7c3675784f04eb1ULL, "fewest"}),
            "DUELSORT journal 1 4 b7c3675784f04eb1 fewest\n");
  EXPECT_EQ(journal_file_name({4, 0xb7c3675784f04eb1ULL, ""}), "b7c3675784f04eb1.journal");
  EXPECT_EQ(journal_file_name({4, 0x1ULL, "fewest"}), "0000000000000001.fewest.journal");
}

TEST(JournalPlace, TheSettingThenTheStateDirectoryOfXdgOrHome) {
  using Kind = JournalPlace::Kind;
  const ScratchDirectory scratch;
  const std::string dir = scratch.path().string();
  struct Row {
    const char* setting;
    const char* state_home;
    const char* home;
    Kind kind;
    std::string path;
    bool state_directory;
  };
  const Row rows[] = {
      {nullptr, "/x/state", "/home/u", Kind::per_list, "/x/state/duelsort", true},
      {"", "/x/state", "/home/u", Kind::per_list, "/x/state/duelsort", true},
      {nullptr, nullptr, "/home/u", Kind::per_list, "/home/u/.local/state/duelsort", true},
      {nullptr, "", "/home/u", Kind::per_list, "/home/u/.local/state/duelsort", true},
      {nullptr, "relative", "/home/u", Kind::per_list, "/home/u/.local/state/duelsort", true},
      {"off", "/x/state", "/home/u", Kind::off, "", false},
      {dir.c_str(), "/x/state", "/home/u", Kind::per_list, dir, false},
      {"answers.jnl", "/x/state", "/home/u", Kind::file, "answers.jnl", false},
      {"/no/such/dir/", nullptr, nullptr, Kind::file, "/no/such/dir/", false},
  };
  for (const Row& row : rows) {
    const JournalPlace place = journal_place(row.setting, row.state_home, row.home);
    const std::string what = row.setting ? row.setting : "(unset)";
    EXPECT_EQ(place.kind, row.kind) << what;
    EXPECT_EQ(place.path, row.path) << what;
    EXPECT_EQ(place.state_directory, row.state_directory) << what;
    EXPECT_EQ(place.unusable, "") << what;
  }
  const JournalPlace nowhere = journal_place(nullptr, "", nullptr);
  EXPECT_EQ(nowhere.kind, Kind::per_list);
  EXPECT_EQ(nowhere.unusable, "no state directory: neither XDG_STATE_HOME nor HOME is set");
  EXPECT_EQ(journal_place(nullptr, "state", nullptr).unusable,
            "no state directory: XDG_STATE_HOME is not an absolute path and HOME is not set");
  EXPECT_EQ(journal_place(nullptr, nullptr, "home").unusable,
            "no state directory: HOME is not an absolute path");
  EXPECT_EQ(journal_place(nullptr, "/x/state", "home").unusable, "");
  // The home is never made; a state directory elsewhere is made with its parents.
  EXPECT_EQ(journal_place(nullptr, nullptr, "/home/u").base, "/home/u");
  EXPECT_EQ(journal_place(nullptr, "/home/u/st", "/home/u").base, "/home/u");
  EXPECT_EQ(journal_place(nullptr, "/home/uv", "/home/u").base, "");
  // Keys from a script: the default journal is neither read nor written, a setting still applies.
  EXPECT_EQ(journal_place(nullptr, "/x/state", "/home/u", false).kind, Kind::off);
  EXPECT_EQ(journal_place("", "/x/state", "/home/u", false).kind, Kind::off);
  EXPECT_EQ(journal_place(dir.c_str(), "/x/state", "/home/u", false).kind, Kind::per_list);
  EXPECT_EQ(journal_place("answers.jnl", "/x/state", "/home/u", false).kind, Kind::file);
  // Starting afresh is the default place emptied; a script's keys touch it no more than without.
  const JournalPlace fresh = journal_place("new", "/x/state", "/home/u", true);
  EXPECT_EQ(fresh.kind, Kind::per_list);
  EXPECT_EQ(fresh.path, "/x/state/duelsort");
  EXPECT_TRUE(fresh.state_directory && fresh.fresh);
  EXPECT_EQ(journal_place("new", "/x/state", "/home/u", false).kind, Kind::off);
  EXPECT_FALSE(journal_place(nullptr, "/x/state", "/home/u").fresh);
}

TEST(JournalFormat, OnlyTheHeaderLineAndAsAndBsAreAJournal) {
  const std::string header = "DUELSORT journal 1 12 00ff00ff00ff00ff\n";
  struct Row {
    std::string bytes;
    bool journal;
    std::string answers;
  };
  const Row rows[] = {
      {header, true, ""},
      {header + "ABBA", true, "ABBA"},
      {"DUELSORT journal 1 200 0123456789abcdef\nB", true, "B"},
      {header + "ABBA\n", false, ""},  // a line end an editor added
      {header + "ab", false, ""},
      {header + "A B", false, ""},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff", false, ""},  // no line end
      {"DUELSORT journal 2 12 00ff00ff00ff00ff\n", false, ""},
      {"duelsort journal 1 12 00ff00ff00ff00ff\n", false, ""},
      {"DUELSORT journal 1 012 00ff00ff00ff00ff\n", false, ""},
      {"DUELSORT journal 1 -1 00ff00ff00ff00ff\n", false, ""},
      {"DUELSORT journal 1 201 00ff00ff00ff00ff\n", false, ""},
      {"DUELSORT journal 1 12 00FF00FF00FF00FF\n", false, ""},
      {"DUELSORT journal 1 12 ff00ff00ff00ff\n", false, ""},
      {"DUELSORT journal 1 12  00ff00ff00ff00ff\n", false, ""},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff \n", false, ""},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff\r\n", false, ""},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff fewest\nBA", true, "BA"},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff Fewest\n", false, ""},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff fewest \n", false, ""},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff few-est\n", false, ""},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff  fewest\n", false, ""},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff -- /a/b -- c, begun 2027-01-04 21:05:08\nAB", true,
       "AB"},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff fewest -- x\nBA", true, "BA"},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff  -- x\n", false, ""},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff -- \n", false, ""},
      {"DUELSORT journal 1 12 -- 00ff00ff00ff00ff\n", false, ""},
      {"DUELSORT journal 1 12 00ff00ff00ff00ff -- x\nA\n", false, ""},
      {"Apples\r\nBananas\r\n", false, ""},
      {std::string("\0\x01\x02", 3), false, ""},
  };
  for (const Row& row : rows) {
    const auto contents = parse_journal(row.bytes);
    ASSERT_EQ(contents.has_value(), row.journal) << row.bytes;
    if (contents) {
      EXPECT_EQ(contents->answers, row.answers) << row.bytes;
    }
  }
  const auto parsed = parse_journal(header + "AB");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->header, (JournalHeader{12, 0x00ff00ff00ff00ffULL, ""}));
  const auto ordered = parse_journal("DUELSORT journal 1 3 0000000000000001 fewest\n");
  ASSERT_TRUE(ordered);
  EXPECT_EQ(ordered->header, (JournalHeader{3, 0x1ULL, "fewest"}));
}

// Monotonic time that moves only when a test moves it.
const std::vector<std::string> kFruit{"apple", "banana", "cherry", "date"};  // 6 pairs
// As a run begins it on the test clock's date, with no list loaded from a file; and as earlier
// runs wrote it, which still resumes.
const std::string kFruitHeader =
    "DUELSORT journal 1 4 b7c3675784f04eb1 -- begun 1980-01-01 00:00:00\n";
const std::string kFruitHeaderWithoutAbout = "DUELSORT journal 1 4 b7c3675784f04eb1\n";

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock(&clock);
    reset_channels();  // no list loaded from a file yet
    attach_key_source(&keys, true);
    start_journal_at(path());
  }

  std::string path() const { return (scratch / "answers.jnl").string(); }
  std::string old_path() const { return path() + ".old"; }
  std::string file() const { return read_file(path()); }
  bool exists(const std::string& p) const { return std::filesystem::exists(p); }

  void begin(const std::vector<std::string>& items = kFruit) {
    const std::vector<Text> list = texts(items);
    // The empty order name stands for every pair's order, so the header has no name after the
    // hash.
    begin_answer_journal(list, "", every_pair(list.size()));
  }
  // The keys the keyboard gives, up to `count` of them, until none is waiting.
  std::string polled(int count) {
    // Replayed answers and typed keys come through the same poll, so the string shows their order
    // as well as their number. The limit keeps a faulty replay from looping for ever.
    std::string got;
    for (int i = 0; i < count; ++i) {
      const Text key = poll_key();
      if (key.empty()) break;
      got += std::string(key.bytes());
    }
    return got;
  }

  // The scratch directory is also the working directory, so relative names such as "list.txt"
  // reach the same files as full paths. Declared first, it is destroyed after the clock and the
  // keys.
  ScratchDirectory scratch;
  FakeClock clock;
  ScriptedKeys keys;
};

TEST_F(Journal, ANewJournalIsTheHeaderThenOneByteAWrittenAnswer) {
  begin();
  EXPECT_EQ(file(), kFruitHeader);
  EXPECT_TRUE(answer_journal_status().on);
  for (const char answer : std::string("ABB")) record_answer(answer);
  // Read while the journal is still open, so the answers must have reached the file without
  // waiting for a sync or a close.
  EXPECT_EQ(file(), kFruitHeader + "ABB");
  EXPECT_EQ(answer_journal_status().answers_in_file, 3);
  EXPECT_EQ(answer_journal_problem(), "");
}

TEST_F(Journal, AJournalOfTheSameListIsReplayedAheadOfTheKeyboard) {
  for (const std::string& header : {kFruitHeader, kFruitHeaderWithoutAbout,
                                    std::string("DUELSORT journal 1 4 b7c3675784f04eb1 -- "
                                                "/elsewhere/moved.txt, begun 2001-02-03\n")}) {
    write_file(path(), header + "BAB");
    start_journal_at(path());
    keys.type("a");  // typed by the user before the list had loaded
    begin();
    EXPECT_EQ(polled(10), "BABa") << header;
    // The pair loop takes the replayed answers back first: they are in the file already.
    for (const char answer : std::string("BABA")) record_answer(answer);
    EXPECT_EQ(file(), header + "BABA");
    EXPECT_FALSE(exists(old_path()));
  }
}

TEST(JournalFormat, WhatTheFirstLineTellsPeopleIsTheListAndWhenItWasBegun) {
  const LocalTime begun{2027, 1, 4, 21, 5, 8, 99};
  EXPECT_EQ(journal_about("/home/u/trees.txt", begun),
            "/home/u/trees.txt, begun 2027-01-04 21:05:08");
  EXPECT_EQ(journal_about("", begun), "begun 2027-01-04 21:05:08");
  EXPECT_EQ(journal_about("a\nb\\c\x1b\x7f é", begun),
            "a\\x0ab\\x5cc\\x1b\\x7f é, begun 2027-01-04 21:05:08");
  EXPECT_EQ(journal_header({4, 0xb7c3675784f04eb1ULL, "fewest"}, "x, begun 2027"),
            "DUELSORT journal 1 4 b7c3675784f04eb1 fewest -- x, begun 2027\n");
}

// Four items have six pairs, so six of the ten answers are replayed and the seventh poll gives the
// typed key. The four left over stay in the file, since recording the six replayed ones neither
// writes nor cuts.
TEST_F(Journal, MoreAnswersThanPairsReplayOnlyThePairsNumber) {
  write_file(path(), kFruitHeader + "ABABABABAB");
  keys.type("x");
  begin();
  EXPECT_EQ(polled(20), "ABABABx");
  for (const char answer : std::string("ABABAB")) record_answer(answer);
  EXPECT_EQ(file(), kFruitHeader + "ABABABABAB") << "nothing written, nothing cut";
}

TEST_F(Journal, AnythingElseInTheFileBecomesFileOldAndANewJournalBegins) {
  // Differs from the fruit header in the last digit of the hash alone, and the next one in the
  // count alone, so a match of just one of the two is not enough.
  const std::string other_list = "DUELSORT journal 1 4 b7c3675784f04eb2\nAAA";
  const std::string other_count = "DUELSORT journal 1 5 b7c3675784f04eb1\nAAA";
  for (const std::string& before :
       {other_list, other_count, kFruitHeader + "AB\n", std::string("my notes\n"),
        std::string("\x7f"
                    "ELF\x02\x01",
                    6)}) {
    write_file(path(), before);
    // An earlier .old file is there on purpose: the rename has to replace it, so only the latest
    // file moved aside is kept.
    write_file(old_path(), "an older one");
    start_journal_at(path());
    begin();
    EXPECT_EQ(read_file(old_path()), before);
    EXPECT_EQ(file(), kFruitHeader);
    EXPECT_EQ(polled(5), "") << "nothing replayed";
    record_answer('A');
    EXPECT_EQ(file(), kFruitHeader + "A");
  }
}

TEST_F(Journal, AnEmptyFileHoldsNothingToKeepAndTakesTheHeader) {
  write_file(path(), "");
  write_file(old_path(), "kept");
  begin();
  EXPECT_EQ(file(), kFruitHeader);
  // An empty file is not moved aside, since that would overwrite an older .old file with nothing.
  EXPECT_EQ(read_file(old_path()), "kept");
}

TEST_F(Journal, AFileThatCannotBeUsedTurnsTheJournalOffAndLeavesEverythingAsItWas) {
  struct Row {
    const char* what;
    std::function<std::string(const std::filesystem::path&)> make;  // gives the journal path
    const char* problem;
  };
  const Row rows[] = {
      {"a directory",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_directory(dir / "d");
         return (dir / "d").string();
       },
       "Is a directory"},
      {"in a missing directory",
       [](const std::filesystem::path& dir) { return (dir / "none" / "j").string(); },
       "cannot create"},
      {"a FIFO without a writer",
       [](const std::filesystem::path& dir) {
         ::mkfifo((dir / "fifo").c_str(), 0600);
         // A plain open for reading waits until a FIFO has a writer, so this row also shows that
         // begin() comes back instead of hanging.
         return (dir / "fifo").string();
       },
       "is not a regular file"},
  };
  for (const Row& row : rows) {
    const std::string at = row.make(scratch.path());
    start_journal_at(at);
    keys.type("b");
    begin();
    EXPECT_FALSE(answer_journal_status().on) << row.what;
    const std::string problem = answer_journal_problem();
    // Searching backwards from position 0 can match only at the start, so this tests that the line
    // begins with these words.
    EXPECT_EQ(problem.rfind("duelsort: the answer journal is off for this run: ", 0), 0u)
        << problem;
    EXPECT_NE(problem.find(at), std::string::npos) << problem;
    EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(polled(3), "b") << row.what << ": nothing replayed";
    record_answer('A');
    // Called although the journal is off, as at the normal end of a run. The directory of the
    // first row must survive it, which the last check of this test looks at.
    remove_answer_journal();
    EXPECT_FALSE(exists(at + ".old")) << row.what;
  }
  EXPECT_TRUE(std::filesystem::is_directory(scratch / "d")) << "a directory is not removed";
}

// A journal named like the list itself, by any name that reaches the same file, would turn
// the list into a journal and, on the next run, rename the list's journal over the list.
TEST_F(Journal, TheListsOwnFileIsNeverTheJournal) {
  const std::string list = "apple\r\nbanana\r\ncherry\r\ndate\r\n";
  write_file(scratch / "list.txt", list);
  // A hard link has a name of its own and no target to resolve, so comparing paths would miss it;
  // the files themselves have to be compared.
  std::filesystem::create_hard_link(scratch / "list.txt", scratch / "linked.txt");
  std::filesystem::create_symlink("list.txt", scratch / "pointer.txt");
  // Loads through the program's channels, because the journal knows the list's file from what was
  // opened there. The upper-case name passed in reaches the lower-case file on the disk.
  const auto load = [](const char* name) {
    std::vector<Text> items;
    open_channel(name, ChannelMode::input, 1);
    while (!channel_at_end(1)) items.push_back(read_channel_line(1));
    close_all_channels();
    return items;
  };
  for (const std::string& at : {(scratch / "list.txt").string(), std::string("list.txt"),
                                std::string("./linked.txt"), (scratch / "pointer.txt").string()}) {
    start_journal_at(at);
    keys.type("b");
    begin_answer_journal(load("LIST.TXT"), "", every_pair(4));
    EXPECT_FALSE(answer_journal_status().on) << at;
    EXPECT_EQ(answer_journal_problem(), "duelsort: the answer journal is off for this run: " + at +
                                            " is the file the list was loaded from");
    EXPECT_EQ(polled(3), "b") << at << ": nothing replayed";
    record_answer('A');
    remove_answer_journal();
    EXPECT_EQ(read_file(scratch / "list.txt"), list) << at;
    // The list and its two links are still the only entries, so no .old file or new journal was
    // made beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 3) << at;
  }
  // Another list loaded since: the same journal is an ordinary foreign file again.
  write_file(scratch / "other.txt", "fig\r\n");
  // The check follows the latest load. With OTHER.TXT loaded, list.txt is just a file that is no
  // journal, so it is moved to list.txt.old and a journal takes its name.
  start_journal_at("list.txt");
  begin_answer_journal(load("OTHER.TXT"), "", every_pair(1));
  EXPECT_TRUE(answer_journal_status().on);
  EXPECT_EQ(read_file(scratch / "list.txt.old"), list);
}

// Something else in the journal is kept aside as FILE.old; when that name is the list's own
// file, the rename would replace the list with it.
TEST_F(Journal, AFileIsNeverRenamedAsideOverTheList) {
  const std::string list = "apple\r\nbanana\r\ncherry\r\ndate\r\n";
  const std::string journal = (scratch / "trees").string();
  write_file(journal + ".old", list);
  write_file(journal, "my notes\n");
  start_journal_at(journal);
  open_channel(Text("TREES.OLD"), ChannelMode::input, 1);
  std::vector<Text> items;
  while (!channel_at_end(1)) items.push_back(read_channel_line(1));
  close_all_channels();
  begin_answer_journal(items, "", every_pair(4));
  EXPECT_FALSE(answer_journal_status().on);
  EXPECT_EQ(answer_journal_problem(), "duelsort: the answer journal is off for this run: " +
                                          journal + " cannot be renamed aside: " + journal +
                                          ".old is the file the list was loaded from");
  record_answer('A');
  remove_answer_journal();
  EXPECT_EQ(read_file(journal + ".old"), list);
  EXPECT_EQ(read_file(journal), "my notes\n");
}

TEST_F(Journal, AFileThatMayNotBeReadIsLeftAlone) {
  write_file(path(), "someone else's");
  ::chmod(path().c_str(), 0);
  // The work is done in a child because giving up root cannot be undone for the rest of the tests.
  // The child answers through its exit status, as a failed expectation there would not reach the
  // parent, and leaves by _exit so that the fixture's clean-up does not run twice.
  const pid_t child = ::fork();
  if (child == 0) {
    // Root may read a file whatever its mode, which would defeat the test. The group is changed
    // first, since after setuid the process may no longer change it. Status 255 tells the parent
    // to skip.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
    begin();
    const bool off = !answer_journal_status().on;
    const bool said = answer_journal_problem().find("cannot open") != std::string::npos;
    ::_exit(off && said ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that died from a signal has no exit status to read, so this comes before the status is
  // used.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 255) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(exists(old_path()));
  ::chmod(path().c_str(), 0600);
  EXPECT_EQ(file(), "someone else's");
}

// A umask that takes the owner's read or write (0277, 0222) would make a named journal the next
// run may not open: its answers would be kept and never given back. Run as an ordinary user,
// whom the file's mode binds.
TEST_F(Journal, ANamedJournalMadeUnderAnyUmaskIsOpenedByTheNextRun) {
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0777), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
    bool good = true;
    for (const mode_t mask : {mode_t{0277}, mode_t{0222}}) {
      ::unlink(path().c_str());
      const mode_t saved = ::umask(mask);
      start_journal_at(path());
      begin();
      record_answer('B');
      start_journal_at(path());  // the next run
      begin();
      ::umask(saved);
      good = good && answer_journal_status().on && polled(5) == "B";
      struct stat made {};
      good = good && ::stat(path().c_str(), &made) == 0 &&
             (made.st_mode & 0777) == ((0666 & ~mask) | 0600);
    }
    ::_exit(good ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 255) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// On a small disk of its own, the disk fills part way through: the answers before stay, the
// journal goes off with one line about it, and nothing is raised.
TEST_F(Journal, AFullDiskPartWayTurnsItOffAndKeepsWhatWasWritten) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int full = testing::small_disk(scratch.path(), 4096);
    if (full == 0) ::_exit(200);
    // A journal of 91 items' list fills the one page with answers; the next needs another page.
    std::vector<std::string> items;
    for (int k = 0; k < 91; ++k) items.push_back("item " + std::to_string(k));
    const std::vector<Text> list = texts(items);
    const std::string header = journal_header({91, list_hash(list), ""});
    write_file(path(), header + std::string(4096 - header.size(), 'A'));
    begin_answer_journal(list, "", every_pair(list.size()));
    for (std::size_t i = 0; i < 4096 - header.size(); ++i) (void)poll_key();
    for (std::size_t i = 0; i < 4096 - header.size(); ++i) record_answer('A');
    const bool on_before = answer_journal_status().on;
    record_answer('B');
    record_answer('B');
    const bool off = !answer_journal_status().on;
    const bool said = answer_journal_problem().find("cannot write") != std::string::npos &&
                      answer_journal_problem().find(std::strerror(full)) != std::string::npos;
    const bool kept = read_file(path()).size() == 4096;
    // A small disk where mounts are not to be had is a file size limit, told as such.
    const bool told =
        answer_journal_not_kept() == (full == ENOSPC ? "disk full" : "file size limit reached");
    // The run goes on to its normal end: the journal of this list goes, off or not.
    remove_answer_journal();
    const bool removed = !std::filesystem::exists(path());
    ::_exit(on_before && off && said && kept && told && removed ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 200) GTEST_SKIP() << "no small disk can be had here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A sync needs something not yet synced and at least 1000 ms since the last one, or since the
// start. Both a recorded answer and an idle call check this, and the steps below stand on either
// side of each limit.
TEST_F(Journal, TheDiskIsSyncedOnceASecondWhileAnswersComeAndWhileAWaitFindsNoKey) {
  begin();
  record_answer('A');
  record_answer('B');
  EXPECT_EQ(answer_journal_status().syncs, 0) << "within the first second";
  clock.sleep_for(std::chrono::milliseconds(1000));
  record_answer('A');
  EXPECT_EQ(answer_journal_status().syncs, 1) << "the header and three answers";
  record_answer('A');
  clock.sleep_for(std::chrono::milliseconds(999));
  answer_journal_idle();
  EXPECT_EQ(answer_journal_status().syncs, 1) << "no key waiting, within the second";
  clock.sleep_for(std::chrono::milliseconds(1));
  answer_journal_idle();
  EXPECT_EQ(answer_journal_status().syncs, 2) << "no key waiting: the answer goes to the disk";
  clock.sleep_for(std::chrono::milliseconds(5000));
  answer_journal_idle();
  EXPECT_EQ(answer_journal_status().syncs, 2) << "nothing new to sync";
  // The clock is at 7000 ms and the last sync was at 2000, so this answer is synced at once. The
  // idle call before it had nothing new and did not count as a sync.
  record_answer('B');
  EXPECT_EQ(answer_journal_status().syncs, 3) << "seconds since the last sync";
  record_answer('B');
  EXPECT_EQ(answer_journal_status().syncs, 3) << "the last of the six pairs waits its second";
  // A sync decides only when bytes are forced to the disk; the answers are in the file as soon as
  // they are recorded.
  EXPECT_EQ(file(), kFruitHeader + "ABAABB") << "written all the same";
  clock.sleep_for(std::chrono::milliseconds(1000));
  answer_journal_idle();
  EXPECT_EQ(answer_journal_status().syncs, 4) << "the menu found no key: synced then";
}

// The sync is the keyboard's due work: the key poll does it, whatever loop it is in.
TEST_F(Journal, TheDueSyncRunsInTheKeyPollWithNoOtherCall) {
  begin();
  record_answer('A');
  EXPECT_EQ(poll_key(), Text());
  EXPECT_EQ(answer_journal_status().syncs, 0) << "within the second";
  clock.sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(poll_key(), Text());
  EXPECT_EQ(answer_journal_status().syncs, 1);
  record_answer('B');
  clock.sleep_for(std::chrono::milliseconds(1000));
  idle_for(std::chrono::milliseconds(10));
  EXPECT_EQ(answer_journal_status().syncs, 2) << "the pause's wait";
}

TEST_F(Journal, EveryEndButTheRemovalLeavesTheFileForTheNextRun) {
  begin();
  record_answer('B');
  EXPECT_THROW(end_program(), ProgramExit);
  EXPECT_FALSE(answer_journal_status().on);
  // The clock has not moved, so the once-a-second rule alone would give no sync here; the end of
  // the program does not wait for it.
  EXPECT_EQ(answer_journal_status().syncs, 1) << "the end synced the header and the answer";
  EXPECT_EQ(file(), kFruitHeader + "B");

  // The program was ended above, so a second run in the same process needs a new start before its
  // journal can be set up.
  start_program(quiet_lifetime_host());
  start_journal_at(path());
  begin();
  EXPECT_EQ(polled(3), "B");
  remove_answer_journal();
  EXPECT_FALSE(exists(path()));
  EXPECT_EQ(answer_journal_problem(), "");
}

TEST_F(Journal, WithoutASettingNothingIsReadOrWritten) {
  write_file(path(), kFruitHeader + "AB");
  start_journal_at("");
  keys.type("a");
  begin();
  EXPECT_EQ(polled(3), "a");
  record_answer('B');
  remove_answer_journal();
  EXPECT_EQ(file(), kFruitHeader + "AB");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
  EXPECT_EQ(answer_journal_problem(), "");
  EXPECT_EQ(answer_journal_not_kept(), "") << "off by choice";
}

// One file a list and order in a directory of journals; the state directory is made with its
// parents when the first list loads.
TEST_F(Journal, APerListPlaceKeepsEachListAndOrderInAFileOfItsOwn) {
  JournalPlace place;
  place.kind = JournalPlace::Kind::per_list;
  place.path = (scratch / "state" / "duelsort").string();
  place.state_directory = true;
  start_answer_journal(place);
  const std::filesystem::path full = scratch / "state" / "duelsort" / "b7c3675784f04eb1.journal";
  const std::filesystem::path fewest = full.parent_path() / "b7c3675784f04eb1.fewest.journal";
  begin();
  record_answer('B');
  EXPECT_EQ(read_file(full), kFruitHeader + "B");
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(full).permissions(), perms::owner_read | perms::owner_write);
  for (const auto& made : {scratch / "state", scratch / "state" / "duelsort"}) {
    EXPECT_EQ(std::filesystem::status(made).permissions(), perms::owner_all) << made;
  }
  // The other order's journal of the same list: a file of its own, so neither replays into
  // the other.
  start_answer_journal(place);
  const std::vector<Text> list = texts(kFruit);
  begin_answer_journal(list, "fewest", every_pair(4));
  EXPECT_EQ(polled(3), "") << "nothing replayed";
  record_answer('A');
  EXPECT_EQ(read_file(fewest),
            "DUELSORT journal 1 4 b7c3675784f04eb1 fewest -- begun 1980-01-01 00:00:00\nA");
  EXPECT_EQ(read_file(full), kFruitHeader + "B");
  remove_answer_journal();
  EXPECT_FALSE(exists(fewest.string()));
  EXPECT_TRUE(exists(full.string()));
}

// One file the user named serves both orders in turn: the list's answers in the other order are
// neither replayed into this one nor set aside to be lost at the next change of order. The file
// stays as it is, and the run says why it keeps no answer and how to go on with them.
TEST_F(Journal, ANamedFileWithTheOtherOrdersAnswersIsLeftForThatOrder) {
  const std::string fewest = "DUELSORT journal 1 4 b7c3675784f04eb1 fewest -- x\nABA";
  const std::string full = kFruitHeader + "BB";
  struct Row {
    std::string before;
    const char* order;
    const char* reason;
    const char* told;
  };
  const Row rows[] = {
      {fewest, "", "the journal holds the fewest order's answers",
       " holds 3 answers of this list in the fewest order; DUELSORT_PAIRS=fewest goes on"},
      {full, "fewest", "the journal holds the full order's answers",
       " holds 2 answers of this list in the full order; unset DUELSORT_PAIRS to go on"},
  };
  for (const Row& row : rows) {
    write_file(path(), row.before);
    start_journal_at(path());
    keys.type("b");
    begin_answer_journal(texts(kFruit), row.order, every_pair(4));
    EXPECT_FALSE(answer_journal_status().on) << row.order;
    EXPECT_EQ(polled(5), "b") << "nothing replayed";
    EXPECT_EQ(answer_journal_not_kept(), row.reason);
    EXPECT_EQ(answer_journal_problem(),
              "duelsort: the answer journal is off for this run: " + path() + row.told);
    record_answer('A');
    remove_answer_journal();
    EXPECT_EQ(file(), row.before);
    EXPECT_FALSE(exists(old_path()));
  }
}

// A link planted in a directory of journals under a list's name must not lead its answers to
// another file: an empty one would take the header, a journal of the same list the answers.
TEST_F(Journal, ALinkInADirectoryOfJournalsIsNotFollowed) {
  JournalPlace place;
  place.kind = JournalPlace::Kind::per_list;
  place.path = (scratch / "state").string();
  std::filesystem::create_directory(place.path);
  const std::filesystem::path named = scratch / "state" / "b7c3675784f04eb1.journal";
  for (const std::string& before : {std::string(), kFruitHeader + "AB"}) {
    write_file(scratch / "elsewhere", before);
    // Takes away the link from the previous round, not the file it points to; creating the new
    // link would fail while the old one was there.
    std::filesystem::remove(named);
    std::filesystem::create_symlink(scratch / "elsewhere", named);
    start_answer_journal(place);
    keys.type("b");
    begin();
    EXPECT_EQ(polled(3), "b") << "nothing replayed";
    record_answer('A');
    remove_answer_journal();
    // Checked after a recorded answer and a removal, so neither the header, the answer nor the
    // removal has gone through the link. The link itself must stay as well.
    EXPECT_EQ(read_file(scratch / "elsewhere"), before);
    EXPECT_TRUE(std::filesystem::is_symlink(named));
    EXPECT_FALSE(answer_journal_status().on);
    EXPECT_EQ(answer_journal_problem(), "duelsort: the answer journal is off for this run: " +
                                            named.string() + " is a symbolic link");
  }
}

// A journal named through links is the file at their end, reached from each link's directory.
TEST(JournalFile, LinksAreFollowedToTheFileTheyLeadToWhetherItIsThereOrNot) {
  const ScratchDirectory scratch;
  std::filesystem::create_directories(scratch.path() / "d" / "sub");
  std::filesystem::create_symlink("b", scratch.path() / "d" / "a");
  std::filesystem::create_symlink("sub/c", scratch.path() / "d" / "b");
  std::filesystem::create_symlink("/elsewhere/e", scratch.path() / "d" / "sub" / "c2");
  std::filesystem::create_symlink("loop", scratch.path() / "d" / "loop");
  write_file(scratch.path() / "d" / "plain", "");
  struct Row {
    const char* path;
    int error;
    const char* target;
  };
  const Row rows[] = {
      {"d/a", 0, "d/sub/c"},     {"d/b", 0, "d/sub/c"},         {"d/sub/c2", 0, "/elsewhere/e"},
      {"d/plain", 0, "d/plain"}, {"d/missing", 0, "d/missing"}, {"d/loop", ELOOP, nullptr},
  };
  for (const Row& row : rows) {
    std::string target;
    EXPECT_EQ(follow_links(row.path, target), row.error) << row.path;
    if (row.target) {
      EXPECT_EQ(target, row.target) << row.path;
    }
  }
}

// What row 25 is told at the first pair: the answers replayed, or, when this order has none,
// the other order's answers of the list, counted from its file without a change to it.
TEST_F(Journal, TheOpeningCountsTheReplayedAnswersOrTheOtherOrdersOnes) {
  JournalPlace place;
  place.kind = JournalPlace::Kind::per_list;
  place.path = (scratch / "state").string();
  std::filesystem::create_directory(place.path);
  const std::vector<Text> list = texts(kFruit);
  const std::filesystem::path fewest = scratch / "state" / "b7c3675784f04eb1.fewest.journal";
  const std::string kept = "DUELSORT journal 1 4 b7c3675784f04eb1 fewest\nABBBBBBBBB";
  write_file(fewest, kept);
  const auto opening = [&](std::string_view order) {
    start_answer_journal(place);
    begin_answer_journal(list, order, every_pair(4));
    const JournalOpening o = answer_journal_opening();
    return std::tuple(o.replayed, o.other_order_answers, o.other_order);
  };
  EXPECT_EQ(opening(""), std::tuple(0, 6, std::string("fewest"))) << "at most every pair";
  EXPECT_EQ(read_file(fewest), kept);
  record_answer('A');
  EXPECT_EQ(opening(""), std::tuple(1, 0, std::string())) << "this order's answers";
  EXPECT_EQ(polled(3), "A");
  EXPECT_EQ(opening("fewest"), std::tuple(6, 0, std::string()));
  EXPECT_EQ(polled(10), "ABBBBB");
  remove_answer_journal();
  EXPECT_FALSE(exists(fewest.string()));
  std::filesystem::remove(scratch / "state" / "b7c3675784f04eb1.journal");
  EXPECT_EQ(opening(""), std::tuple(0, 0, std::string("fewest"))) << "nothing else kept";
  write_file(scratch / "elsewhere", kept);
  std::filesystem::create_symlink(scratch / "elsewhere", fewest);
  EXPECT_EQ(opening(""), std::tuple(0, 0, std::string("fewest"))) << "never through a link";
  EXPECT_EQ(answer_journal_not_kept(), "");
}

// Row 25's reason, from the first pair or from the answer where a working journal fails.
TEST_F(Journal, WhyNoAnswerIsKeptFitsRowTwentyFive) {
  write_file(scratch / "a-file", "");
  JournalPlace unmade;
  unmade.kind = JournalPlace::Kind::per_list;
  unmade.path = (scratch / "a-file" / "duelsort").string();
  unmade.state_directory = true;
  unmade.home = scratch.path().string();
  start_answer_journal(unmade);
  begin();
  EXPECT_EQ(answer_journal_not_kept(), "cannot write ~/a-file/duelsort");
  start_answer_journal(journal_place(nullptr, nullptr, nullptr));
  begin();
  EXPECT_EQ(answer_journal_not_kept(), "neither XDG_STATE_HOME nor HOME is set");
  unmade.path = (scratch / "a-file" / std::string(60, 'x') / "duelsort").string();
  start_answer_journal(unmade);
  begin();
  EXPECT_EQ(answer_journal_not_kept(), "cannot write the journal");

  write_file(path(), kFruitHeader + "AB");
  File held(::open(path().c_str(), O_RDWR));  // another run's
  ASSERT_EQ(::flock(held.fd(), LOCK_EX | LOCK_NB), 0);
  start_journal_at(path());
  begin();
  EXPECT_EQ(answer_journal_not_kept(), "open in another run");
  EXPECT_EQ(answer_journal_problem(), "duelsort: the answer journal is off for this run: " +
                                          path() + " is in use by another run");
}

// Whatever the umask, each directory made is 0700 and the journal 0600, so that the next run
// (and every other program) can use them; the home itself is never made.
TEST_F(Journal, TheStateDirectoryIsMadePrivateBelowAHomeThatIsThere) {
  std::filesystem::create_directory(scratch / "home");
  JournalPlace place;
  place.kind = JournalPlace::Kind::per_list;
  place.state_directory = true;
  place.base = (scratch / "home").string();
  place.home = place.base;
  place.path = place.base + "/.local/state/duelsort";
  const mode_t saved = ::umask(0277);
  start_answer_journal(place);
  begin();
  record_answer('A');
  ::umask(saved);
  EXPECT_TRUE(answer_journal_status().on) << answer_journal_problem();
  using std::filesystem::perms;
  for (const char* made : {"/.local", "/.local/state", "/.local/state/duelsort"}) {
    EXPECT_EQ(std::filesystem::status(place.base + made).permissions(), perms::owner_all) << made;
  }
  const std::string kept = place.path + "/b7c3675784f04eb1.journal";
  EXPECT_EQ(std::filesystem::status(kept).permissions(), perms::owner_read | perms::owner_write);

  place.base = (scratch / "gone").string();
  place.path = place.base + "/.local/state/duelsort";
  start_answer_journal(place);
  begin();
  EXPECT_FALSE(answer_journal_status().on);
  EXPECT_FALSE(exists(place.base));
  EXPECT_EQ(answer_journal_problem(),
            "duelsort: the answer journal is off for this run: no state "
            "directory: the home directory " +
                place.base + " is missing");
  EXPECT_EQ(answer_journal_not_kept(), "the home directory " + place.base + " is missing");

  // A home that is a file is there, but is no directory: told as what it is.
  write_file(place.base, "not a directory");
  start_answer_journal(place);
  begin();
  EXPECT_FALSE(answer_journal_status().on);
  EXPECT_EQ(answer_journal_problem(),
            "duelsort: the answer journal is off for this run: no state "
            "directory: the home directory " +
                place.base + " is not a directory");
  EXPECT_EQ(answer_journal_not_kept(), "the home is not a directory");
  EXPECT_EQ(read_file(place.base), "not a directory");
}

// A file size limit that cuts the first line: no piece of it stays for the next run to keep
// aside as a foreign file.
TEST_F(Journal, AFirstLineCutShortLeavesNoPieceOfIt) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, 10};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(200);
    begin();  // a new file
    bool good = !answer_journal_status().on && !exists(path()) &&
                answer_journal_not_kept() == "file size limit reached";
    write_file(path(), "");  // one there already, empty
    start_journal_at(path());
    begin();
    good = good && !answer_journal_status().on && read_file(path()).empty();
    remove_answer_journal();
    ::_exit(good && exists(path()) && !exists(old_path()) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 200) GTEST_SKIP() << "no file size limit can be set";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Journal, AnAnswerTakenBackLeavesTheFileAndIsSyncedAsAnAnswerIs) {
  write_file(path(), kFruitHeader + "BAB");
  begin();
  EXPECT_EQ(polled(10), "BAB");
  // Works through the replay, so that all three answers count as given and the next step back
  // starts from the last of them.
  for (const char answer : std::string("BAB")) record_answer(answer);
  take_back_answer();  // a replayed answer
  // The file is cut even though this answer came from an earlier run, so a later run would not
  // replay it.
  EXPECT_EQ(file(), kFruitHeader + "BA");
  EXPECT_EQ(answer_journal_status().syncs, 0) << "within the first second";
  record_answer('A');
  record_answer('A');
  EXPECT_EQ(file(), kFruitHeader + "BAAA");
  clock.sleep_for(std::chrono::milliseconds(1000));
  take_back_answer();
  take_back_answer();
  EXPECT_EQ(file(), kFruitHeader + "BA");
  // Of the two steps back, the first finds a full second gone and syncs; the second falls within
  // the new second and does not.
  EXPECT_EQ(answer_journal_status().syncs, 1) << "the second's due sync";
  EXPECT_EQ(answer_journal_status().answers_in_file, 2);
  record_answer('B');
  EXPECT_EQ(file(), kFruitHeader + "BAB");
  // Taken back to none: the file keeps its header, and the next run replays nothing.
  for (int k = 0; k < 4; ++k) take_back_answer();
  // The loop steps back four times with three answers in the file. The extra call finds none and
  // must not cut into the header.
  EXPECT_EQ(file(), kFruitHeader);
  record_answer('A');
  // The new answer lands directly after the header, so the place to write moves back with each
  // cut.
  EXPECT_EQ(file(), kFruitHeader + "A");
  remove_answer_journal();
  EXPECT_FALSE(exists(path()));
}

}  // namespace
}  // namespace duelsort
