// Row 25's journal notices: their words at every count, and what the row holds again once a
// notice is erased (blanks of any colour, or the key labels), on the console model.
#include "ranking/journal_notice.hpp"

#include <gtest/gtest.h>

#include <string>

#include "services/answer_journal.hpp"
#include "services/console.hpp"

namespace duelsort {
namespace {

constexpr int kMostShown = 80 - 10 + 1;  // from column 10 to the row's end

// The exact texts are compared first, then the lengths at counts where a digit is added or the
// number is long.
TEST(JournalNoticeWords, SayTheCountAndTheWayOnAndFitTheRowAtEveryCount) {
  struct Row {
    std::string got;
    std::string expected;
  };
  // The rows cover one answer against several, and an empty order name, which stands for the full
  // order. The last row shows the cut: 18 characters of lead and 50 of the reason make 68, within
  // the 71 cells.
  const Row rows[] = {
      {resumed_notice(1), "Going on after 1 kept answer; DUELSORT_JOURNAL=new starts afresh"},
      {resumed_notice(25), "Going on after 25 kept answers; DUELSORT_JOURNAL=new starts afresh"},
      {other_order_notice(1, "fewest"),
       "1 answer kept in the fewest order; DUELSORT_PAIRS=fewest goes on"},
      {other_order_notice(150, ""),
       "150 answers kept in the full order; unset DUELSORT_PAIRS to go on"},
      {not_kept_notice("disk full"), "Answers not kept: disk full"},
      {not_kept_notice(std::string(60, 'r')), "Answers not kept: " + std::string(50, 'r')},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.expected);
  // Five digits make the longest texts: resumed_notice(19900) is 69 characters, two short of the
  // limit.
  for (const int k : {9, 10, 19899, 19900}) {
    EXPECT_LE(resumed_notice(k).size(), kMostShown) << k;
    EXPECT_LE(other_order_notice(k, "fewest").size(), kMostShown) << k;
    EXPECT_LE(other_order_notice(k, "").size(), kMostShown) << k;
  }
  EXPECT_LE(not_kept_notice(std::string(200, 'r')).size(), kMostShown);
}

// Only the character codes are read, from column 1; colours are checked apart.
std::string row_25() {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(console().cell(25, c).code);
  return text;
}

class NoticeOnTheConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    start_answer_journal(JournalPlace{});  // off by choice: nothing is "not kept"
    reset_console();
  }
  void TearDown() override { reset_console(); }
};

TEST_F(NoticeOnTheConsole, ComesAtItsPairInDarkGreyAndGoesWithTheNextAnswer) {
  // (key labels on, the colours row 25 was cleared in)
  for (const bool key_line : {false, true}) {
    SCOPED_TRACE(key_line);
    reset_console();
    // The row is cleared in white on blue and the colours are then changed, so an erase that used
    // the current colours would leave black blanks and fail.
    set_colours(kWhite, kBlue);
    clear_screen();
    if (key_line) show_key_line(true);
    set_colours(kLightGrey, kBlack);
    set_cursor(23, 24);
    // A copy of the whole screen, labels included, against which each later state is compared.
    const ScreenCells before = console().cells;
    JournalNotice notice(JournalOpening{3, 0, ""});
    notice.at_pair(2);
    EXPECT_EQ(console().cells, before) << "not yet: two answers are still to be replayed";
    // An answer given before the notice is up must neither draw nor use it up.
    notice.after_answer();
    notice.at_pair(3);
    const std::string words = resumed_notice(3);
    // Nine blanks, the words and the padding fill 9 + 71 = 80 columns.
    EXPECT_EQ(row_25(), std::string(9, ' ') + words + std::string(71 - words.size(), ' '));
    for (int c = 10; c < 10 + static_cast<int>(words.size()); ++c) {
      EXPECT_EQ(console().cell(25, c).attribute, pc_attribute(kDarkGrey, kBlack)) << c;
    }
    // Drawing must leave the cursor and the current colours as the program set them.
    EXPECT_EQ(console().row, 23);
    EXPECT_EQ(console().column, 24);
    EXPECT_EQ(console().attribute(), pc_attribute(kLightGrey, kBlack));
    EXPECT_EQ(console().key_line_on, false) << "the labels give way while it stands";
    notice.after_answer();
    EXPECT_EQ(console().cells, before);
    EXPECT_EQ(console().key_line_on, key_line);
    notice.at_pair(3);
    EXPECT_EQ(console().cells, before) << "once only";
  }
}

}  // namespace
}  // namespace duelsort
