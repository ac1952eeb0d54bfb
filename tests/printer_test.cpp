// The printer: what it holds and when it writes.
#include "host/printer/printer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "channel_test_support.hpp"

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

}  // namespace
}  // namespace duelsort
