// The printer: what it holds, when it writes, and how it ends a print command.
#include "host/printer/printer.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__) && !defined(DUELSORT_PORTABLE)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

#include "channel_test_support.hpp"
#include "host/process/platform.hpp"

namespace duelsort {
namespace {

using testing::read_file;
using testing::ScratchDirectory;

// How many write(2) calls this process has made so far; -1 where the system does not count them.
long write_calls() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long count = -1;
  while (io >> name >> count) {
    if (name == "syscw:") return count;
  }
  return -1;
}

// A report as the program prints it: a header, 60 listing lines, one item longer than a block,
// and the page's form feed.
std::string a_report() {
  std::string report =
      std::string(35, ' ') + "DUELSORT\r\nLIST.TXT\r\n\r\n" + std::string(79, '.') + "\r\n\r\n";
  for (int k = 60; k >= 1; --k) report += " " + std::to_string(k) + "      Item\r\n";
  report += "  0      " + std::string(1500, 'L') + "\r\n";
  return report + "\x0c\r\n";
}

TEST(Printer, AReportGoesOutALineAWrite) {
  if (write_calls() < 0) GTEST_SKIP() << "this system does not count a process's writes";
  ScratchDirectory scratch;
  const std::string printed = (scratch / "printed").string();
  Printer printer;
  ASSERT_EQ(printer.open(1, "|cat > '" + printed + "'"), 0);
  const std::string report = a_report();
  int error = 0;
  const long before = write_calls();
  for (const char b : report)
    error = error == 0 ? printer.send(static_cast<std::uint8_t>(b)) : error;
  const long writes = write_calls() - before;
  EXPECT_EQ(error, 0);
  EXPECT_EQ(printer.close(), 0);
  EXPECT_EQ(read_file(printed), report);
  // Each line a write, the form feed one of its own, and the long item a write a block.
  long lines = 0;
  for (size_t at = report.find("\r\n"); at != std::string::npos; at = report.find("\r\n", at + 2))
    ++lines;
  const long allowed = lines + 1 + static_cast<long>(1510 / kPrinterBlock);
  EXPECT_LE(writes, allowed) << "for " << report.size() << " bytes";
  EXPECT_GE(writes, lines) << "a line is not held past its end";
}

TEST(Printer, WhatIsHeldIsWrittenAtCloseAndALineEndAcrossABlockCounts) {
  ScratchDirectory scratch;
  const std::string printed = (scratch / "printed").string();
  Printer printer;
  ASSERT_EQ(printer.open(1, printed), 0);
  // A CR that fills a block, its LF the first byte of the next: the LF ends that line.
  std::string bytes(kPrinterBlock - 1, 'a');
  bytes += "\r\n";
  for (const char b : bytes) ASSERT_EQ(printer.send(static_cast<std::uint8_t>(b)), 0);
  EXPECT_EQ(read_file(printed), bytes);
  for (const char b : std::string("tail")) ASSERT_EQ(printer.send(static_cast<std::uint8_t>(b)), 0);
  EXPECT_EQ(read_file(printed), bytes) << "a line without its end is held";
  EXPECT_EQ(printer.close(), 0);
  EXPECT_EQ(read_file(printed), bytes + "tail");
}

TEST(HostPrinter, ACommandThatNeverEndsIsStoppedAfterTheEndLimit) {
  ScratchDirectory scratch;
  const std::string leader = (scratch / "leader").string();
  Printer printer;
  printer.set_end_limit(std::chrono::milliseconds(300));
  // It takes every byte and goes on, with a child of its own in its group.
  ASSERT_EQ(printer.open(2, "|cat >/dev/null; echo $$ > '" + leader + "'; sleep 1000 & sleep 1000"),
            0);
  for (const char b : std::string("report\x0c\r\n"))
    ASSERT_EQ(printer.send(static_cast<std::uint8_t>(b)), 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(printer.close(), EIO);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // What is left of its group is gone as soon as the system has reaped it.
  const pid_t group = std::stoi(read_file(leader));
  for (int i = 0; i < 500 && ::kill(-group, 0) == 0; ++i) ::usleep(10000);
  EXPECT_NE(::kill(-group, 0), 0) << "nothing of its group is left";
  ASSERT_EQ(printer.complaint().size(), 1u);
  const std::string& told = printer.complaint()[0];
  EXPECT_TRUE(told.starts_with("duelsort: LPT2: the print command \"cat >/dev/null; echo $$ > '" +
                               leader + "'; sleep 1000 & sleep 1000\" had not ended "))
      << told;
  EXPECT_TRUE(told.ends_with(" seconds after the report and was stopped")) << told;
}

TEST(HostPrinter, ACommandThatLeavesTheReportUnreadFailsAndOneThatReadsItAllSucceeds) {
  if (!kPipeReaderViews) {
    GTEST_SKIP() << "this system shows nothing of a pipe once it is closed: only a write that "
                    "meets a reader gone tells a lost report";
  }
  ScratchDirectory scratch;
  const std::string printed = (scratch / "printed").string();
  const std::string report = "  1      green\r\n  0      red\r\n\x0c\r\n";
  struct Case {
    std::string command;
    int closed;          // what close() gives
    std::string failed;  // how the complaint ends; "" for none
  };
  // Each command keeps its input open a moment, so that the whole report is in the pipe before
  // it lets go: a command gone before that is told by the write that meets it gone.
  const Case cases[] = {
      {"sleep 0.2; exec 0<&-; exit 0", EIO, "stopped reading before the end of the report"},
      {"sleep 0.2; head -c 5 >/dev/null", EIO, "stopped reading before the end of the report"},
      // Ended at once: an end limit reached would say so instead.
      {"sleep 0.2; exec 0<&-; sleep 100", EIO, "stopped reading before the end of the report"},
      {"sleep 0.2; exec 0<&-; exit 4", EIO, "failed with exit status 4"},
      {"cat > '" + printed + "'; sleep 1", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Printer printer;
    printer.set_end_limit(std::chrono::seconds(60));
    ASSERT_EQ(printer.open(3, "|" + c.command), 0);
    for (const char b : report) ASSERT_EQ(printer.send(static_cast<std::uint8_t>(b)), 0);
    EXPECT_EQ(printer.close(), c.closed);
    if (c.failed.empty()) {
      EXPECT_TRUE(printer.complaint().empty());
      EXPECT_EQ(read_file(printed), report);
    } else {
      ASSERT_EQ(printer.complaint().size(), 1u);
      EXPECT_EQ(printer.complaint()[0],
                "duelsort: LPT3: the print command \"" + c.command + "\" " + c.failed);
    }
  }
}

TEST(HostPrinter, APrinterThatTakesNothingTimesOut) {
  Printer printer;
  printer.set_timeout(std::chrono::milliseconds(200));
  ASSERT_EQ(printer.open(1, "|sleep 30"), 0);
  int error = 0;
  for (int i = 0; i < 1000000 && error == 0; ++i) error = printer.send('x');
  EXPECT_EQ(error, ETIMEDOUT);
  EXPECT_EQ(printer.close(), EIO) << "the stuck command is stopped, not waited for";
}

// While it lives, this process adopts the orphans of its children and leaves them unreaped, as a
// slow init does.
struct OrphansKeptAsZombies {
#if defined(__linux__) && !defined(DUELSORT_PORTABLE)
  OrphansKeptAsZombies() {
    ok = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  }
  ~OrphansKeptAsZombies() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
#endif
  bool ok = false;
};

TEST(HostPrinter, AnEndedCommandsZombiesAreNotWaitedFor) {
  if (!kProcessFiles) {
    GTEST_SKIP() << "without /proc a group's zombies look like running processes: the command "
                    "is given its whole grace, then killed";
  }
  OrphansKeptAsZombies orphans;
  ASSERT_TRUE(orphans.ok);
  ScratchDirectory scratch;
  const std::string leader = (scratch / "leader").string();
  {
    Printer printer;
    printer.set_grace(std::chrono::hours(1));  // were the zombies waited for, this would hang
    // The leader never reaps: whatever order the two end in, the first sleep is left a zombie.
    ASSERT_EQ(printer.open(1, "|sleep 30 & echo $$ > '" + leader + "'; exec sleep 31"), 0);
    while (read_file(leader).find('\n') == std::string::npos) ::usleep(1000);
  }  // the command is ended: its leader is reaped, the first sleep left to this process
  const pid_t group = std::stoi(read_file(leader));
  int status = 0;
  const pid_t zombie = ::waitpid(-group, &status, 0);
  ASSERT_GT(zombie, 0) << "the sleep was left as a zombie";
  EXPECT_NE(zombie, group);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(::waitpid(-group, &status, WNOHANG), -1) << "nothing else of the group";
}

}  // namespace
}  // namespace duelsort
