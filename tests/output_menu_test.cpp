// The output menu's reports: a listing line on targets of either width, and the error number and
// site each printer or report file failure is reported with, on real files and devices.
#include "ranking/output_menu.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fresh_error_state.hpp"
#include "ranking/rank_state.hpp"
#include "services/channels.hpp"
#include "services/command_tail.hpp"
#include "services/print.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

// A print target that keeps what it is given; line ends are written as "|".
class Paper final : public PrintTarget {
 public:
  explicit Paper(int width) : width_(width) {}
  int column() override { return column_; }
  int width() override { return width_; }
  // Nothing wraps here, whatever the width, so each "|" in the bytes comes from an end_line call
  // by the code under test.
  void put_byte(std::uint8_t byte) override {
    bytes += static_cast<char>(byte);
    ++column_;
  }
  void end_line() override {
    bytes += '|';
    column_ = 0;
  }
  std::string bytes;

 private:
  int width_;
  int column_ = 0;
};

// Three columns of tally and six spaces make nine, so the text starts in the tenth. The tallies
// stop at 199, the most wins an item can have in a list of 200.
TEST(ListingLine, TallyFillsThreeColumnsThenTheTextAtColumnTen) {
  RankState state;
  state.item_count = 1;
  state.item_texts[1] = Text("Banana split");
  for (int tally = 0; tally <= 199; ++tally) {
    state.tallies[1] = static_cast<float>(tally);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%3d      Banana split|", tally);
    for (const int width : {80, 255}) {
      Paper paper(width);
      print_listing_line(paper, state, 1);
      ASSERT_EQ(paper.bytes, expected) << "tally " << tally << " width " << width;
    }
  }
}

TEST(ListingLine, LongTextStartsOnTheNextLineOnlyWhereTheWidthIsLimited) {
  RankState state;
  state.item_count = 1;
  // Nine columns come before the text, so 71 characters end exactly at column 80 and 72 would need
  // 81. The same 72 fit on the line when the width is 255.
  const std::string fits(71, 'f');
  const std::string too_long(72, 'x');
  state.item_texts[1] = Text(fits);
  Paper narrow(80);
  print_listing_line(narrow, state, 1);
  EXPECT_EQ(narrow.bytes, "  0      " + fits + "|");
  state.item_texts[1] = Text(too_long);
  Paper printer(80);
  print_listing_line(printer, state, 1);
  EXPECT_EQ(printer.bytes, "  0      |" + too_long + "|");
  Paper file(255);
  print_listing_line(file, state, 1);
  EXPECT_EQ(file.bytes, "  0      " + too_long + "|");
}

// The defaults mean that nothing was raised; a run without an error leaves number at 0.
struct Failure {
  int number = 0;
  int site = -1;
};

// Runs `output` under the trap and returns the error it raised, with its site.
template <typename Output>
Failure failure_of(Output output) {
  const FreshErrorStateAfter fresh;
  Failure failure;
  // The number and site are copied first, before closing the channels or resuming can touch the
  // error state.
  arm_error_trap([&failure] {
    failure = {error_number(), error_site()};
    close_all_channels();
    resume_at(ResumePoint::output_menu);
  });
  // The body runs first at the list prompt and, after an error, again at the output menu. The test
  // on the point keeps that second pass from running the output twice.
  run_with_error_trap(ResumePoint::list_prompt, [&](ResumePoint point) {
    if (point == ResumePoint::list_prompt) output();
  });
  return failure;
}

class OutputSites : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // files.
    dir_ =
        std::filesystem::temp_directory_path() / ("duelsort-ranking-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    state_.blank_row = repeat_char(78, 32);
    state_.list_name = Text("fruit.txt");
    state_.item_count = 2;
    state_.item_texts[1] = Text("Apple");
    state_.item_texts[2] = Text("Banana");
  }
  void TearDown() override {
    unsetenv("DUELSORT_LPT1");
    unsetenv("DUELSORT_LPT2");
    // The process leaves the directory before it is removed.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, previous_;
  RankState state_;
};

// The first printer is used without an argument and the second with one. In each row the printer
// that should stay unused would fail with the other error, so choosing the wrong one shows in the
// number. A path in a directory that does not exist fails at opening, while /dev/full opens and
// then refuses the writes.
TEST_F(OutputSites, PrinterOpeningsAndPrintingReportTheirLabels) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full, the full printer, here";
  struct Row {
    std::vector<std::string> arguments;
    const char* lpt1;
    const char* lpt2;
    int number;
    int site;
  };
  const Row rows[] = {
      {{}, "/nonexistent-dir/lpt", "/dev/full", kDeviceUnavailable, kSiteFirstPrinter},
      {{"x"}, "/dev/full", "/nonexistent-dir/lpt", kDeviceUnavailable, kSiteReportAndEnd},
      {{}, "/dev/full", "/nonexistent-dir/lpt", kOutOfPaper, kSiteReportAndEnd},
      {{"x"}, "/nonexistent-dir/lpt", "/dev/full", kOutOfPaper, kSiteReportAndEnd},
  };
  for (const Row& row : rows) {
    setenv("DUELSORT_LPT1", row.lpt1, 1);
    setenv("DUELSORT_LPT2", row.lpt2, 1);
    start_command_tail(row.arguments);
    start_channels();
    const Failure f = failure_of([this] { list_to_printer(state_); });
    EXPECT_EQ(f.number, row.number) << row.lpt1 << " " << row.lpt2;
    EXPECT_EQ(f.site, row.site) << row.lpt1 << " " << row.lpt2;
  }
}

TEST_F(OutputSites, ReportFileFailureIsSiteOne) {
  // A directory already has the report file's name, so the file cannot be opened for writing.
  std::filesystem::create_directory(dir_ / "DUELSORT.DAT");
  start_channels();
  const Failure f = failure_of([this] { list_to_report_file(state_); });
  EXPECT_EQ(f.site, kSiteListFile);
  EXPECT_EQ(f.number, kPathFileAccessError);
}

TEST_F(OutputSites, PrintedPagesHoldFortyNineLines) {
  setenv("DUELSORT_LPT1", (dir_ / "paper").c_str(), 1);
  start_channels();
  state_.item_count = 99;
  for (int k = 1; k <= 99; ++k) state_.item_texts[static_cast<size_t>(k)] = Text("i");
  const Failure f = failure_of([this] { list_to_printer(state_); });
  EXPECT_EQ(f.number, 0);
  std::FILE* paper = std::fopen((dir_ / "paper").c_str(), "rb");
  ASSERT_NE(paper, nullptr);
  std::string printed;
  // The int type lets EOF be told from a byte of value 255.
  for (int c; (c = std::fgetc(paper)) != EOF;) printed += static_cast<char>(c);
  std::fclose(paper);
  // 99 items: pages of 49, 49 and 1, then the closing form feed.
  size_t pages = 0, lines_on_page = 0, item_lines = 0;
  // Every line must end in CR LF; each step goes on two bytes past the end it found.
  for (size_t at = 0, next; at < printed.size(); at = next + 2) {
    next = printed.find("\r\n", at);
    ASSERT_NE(next, std::string::npos);
    const std::string line = printed.substr(at, next - at);
    if (line == "\f") {
      ++pages;
      // This bounds each page when its form feed comes. With at most 49 lines a page, 99 items
      // need at least three pages, so the exact count below also rules out extra ones.
      EXPECT_LE(lines_on_page, 49u);
      lines_on_page = 0;
    } else if (line == "  0      i") {
      ++lines_on_page;
      ++item_lines;
    }
  }
  EXPECT_EQ(pages, 3u);
  EXPECT_EQ(item_lines, 99u);
}

}  // namespace
}  // namespace duelsort
