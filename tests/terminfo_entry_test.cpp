#include "host/terminal/terminfo_entry.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "host/keys/key_decoder.hpp"
#include "host/keys/terminfo_keys.hpp"
#include "host/terminal/terminal_profile.hpp"

// term.h names capabilities with macros, so it comes after everything that could clash.
#include <term.h>

namespace duelsort {
namespace {

TEST(TerminfoEntry, GivesTheEntrysCapabilitiesAndNothingForWhatItLacks) {
  const TerminfoEntry xterm = TerminfoEntry::load("xterm-256color");
  ASSERT_TRUE(xterm.found()) << "install ncurses-term";
  EXPECT_EQ(xterm.name(), "xterm-256color");
  EXPECT_EQ(xterm.string("kf1"), "\x1bOP");
  EXPECT_EQ(xterm.string("Cs"), "\x1b]12;%p1%s\a");  // an extended name
  EXPECT_EQ(xterm.number("colors"), 256);
  EXPECT_TRUE(xterm.flag("bce"));
  EXPECT_EQ(xterm.with_parameter("Ss", 4), "\x1b[4 q");
  // Absent, or of another kind than asked for.
  EXPECT_EQ(xterm.string("no-such-capability"), "");
  EXPECT_EQ(xterm.string("colors"), "");
  EXPECT_EQ(xterm.number("kf1"), -1);
  EXPECT_FALSE(xterm.flag("colors"));
  EXPECT_EQ(xterm.with_parameter("no-such-capability", 4), "");

  const TerminfoEntry vt220 = TerminfoEntry::load("vt220");
  EXPECT_EQ(vt220.number("colors"), -1);
  EXPECT_EQ(vt220.with_parameter("Ss", 4), "");

  for (const char* term : {"no-such-terminal-here", "", static_cast<const char*>(nullptr)}) {
    const TerminfoEntry none = TerminfoEntry::load(term);
    EXPECT_FALSE(none.found()) << (term ? term : "(null)");
    EXPECT_EQ(none.string("kf1"), "");
    EXPECT_EQ(none.number("colors"), -1);
    EXPECT_FALSE(none.flag("bce"));
    EXPECT_EQ(none.with_parameter("Ss", 4), "");
  }
  EXPECT_EQ(TerminfoEntry::load("no-such-terminal-here").name(), "no-such-terminal-here");
}

TEST(TerminfoEntry, AMovedEntryIsOwnedOnce) {
  TerminfoEntry first = TerminfoEntry::load("xterm-256color");
  TerminfoEntry second = std::move(first);
  EXPECT_FALSE(first.found());  // NOLINT(bugprone-use-after-move): what a move leaves
  EXPECT_EQ(second.number("colors"), 256);
  first = TerminfoEntry::load("vt220");
  second = std::move(first);
  EXPECT_EQ(second.name(), "vt220");
  EXPECT_EQ(second.number("colors"), -1);
}

// Another user of libtinfo in the process keeps its current entry through every load and read,
// found or not, and through the profile's and the key table's reading.
TEST(TerminfoEntry, TheCurrentEntryStaysCurrent) {
  int status = 0;
  ASSERT_EQ(setupterm(const_cast<char*>("vt220"), -1, &status), 0);
  TERMINAL* const mine = cur_term;
  {
    const TerminfoEntry xterm = TerminfoEntry::load("xterm-256color");
    EXPECT_EQ(cur_term, mine);
    EXPECT_EQ(xterm.number("colors"), 256);
    EXPECT_EQ(xterm.with_parameter("Ss", 2), "\x1b[2 q");
    EXPECT_FALSE(terminfo_keys(xterm).empty());
    EXPECT_EQ(detect_profile(xterm, nullptr, true, false).block_cursor, "\x1b[2 q");
    EXPECT_FALSE(KeyTable::for_terminal(xterm).sequences().empty());
    EXPECT_EQ(cur_term, mine);
    EXPECT_TRUE(terminfo_keys(TerminfoEntry::load("no-such-terminal-here")).empty());
    EXPECT_EQ(cur_term, mine);
  }
  EXPECT_EQ(cur_term, mine);
  EXPECT_EQ(tigetnum(const_cast<char*>("colors")), -1);  // still vt220's
  del_curterm(mine);
}

}  // namespace
}  // namespace duelsort
