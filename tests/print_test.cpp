// The print layer on the console: the fit rule, numeric pictures and number texts, and a listing
// line put together from them.
#include "services/print.hpp"

#include <gtest/gtest.h>

#include <string>

#include "services/console.hpp"

namespace duelsort {
namespace {

// Rows and columns count from 1. row_text returns the full width of a row with its trailing
// blanks, so the tests compare only a prefix of it.
struct Print : ::testing::Test {
  static std::string row_text(int row) {
    std::string text;
    for (int c = 1; c <= kScreenColumns; ++c)
      text += static_cast<char>(console().cell(row, c).code);
    return text;
  }
};

// From column 15, 66 characters end exactly in column 80 and stay on row 18. One more would need
// column 81, so the whole text starts again at row 19, column 1, instead of being split.
TEST_F(Print, FitRuleMovesATextThatDoesNotFitToTheNextRow) {
  set_cursor(18, 15);
  print_text(Text(std::string(66, 'a')));
  EXPECT_EQ(console().row, 18);
  set_cursor(18, 15);
  print_text(Text(std::string(67, 'b')));
  EXPECT_EQ(console().cell(19, 1).code, 'b');
  EXPECT_EQ(console().cell(18, 15).code, 'a');
}

TEST_F(Print, PicturesAndNumberTexts) {
  struct Row {
    float value;
    const char* text;
  };
  // The sign takes one of the three places, so -99 fits while -100 gets the % mark and is written
  // in full. 2.5 rounds to 3, and -0.4 rounds to a zero without a minus.
  const Row rows[] = {{0, "  0"},      {7, "  7"},      {42, " 42"},   {199, "199"},
                      {999, "999"},    {1000, "%1000"}, {-5, " -5"},   {-99, "-99"},
                      {-100, "%-100"}, {2.5f, "  3"},   {0.4f, "  0"}, {-0.4f, "  0"}};
  for (const Row& row : rows) EXPECT_EQ(picture_text("###", row.value), row.text) << row.value;
  EXPECT_EQ(number_text(52), " 52 ");
  EXPECT_EQ(number_text(0), " 0 ");
  EXPECT_EQ(number_text(-32768), "-32768 ");
}

TEST_F(Print, ListingLineOnTheConsole) {
  set_cursor(3, 1);
  print_picture("###", 7);
  move_to_column(10);
  print_line("Apple");
  EXPECT_EQ(row_text(3).substr(0, 14), "  7      Apple");
  EXPECT_EQ(console().row, 4);

  set_cursor(5, 1);
  print_picture("###", 7);
  move_to_column(10);
  print_line(Text(std::string(72, 'z')));  // over 71 characters: next row, column 1
  EXPECT_EQ(console().cell(6, 1).code, 'z');

  set_colours(15, 4);
  set_cursor(7, 1);
  move_to_column(21);  // 20 blanks in the current colours
  EXPECT_EQ(console().column, 21);
  // The background is the high four bits and the foreground the low four: 4 and 15 give 0x4F.
  EXPECT_EQ(console().cell(7, 20).attribute, 0x4F);
}

TEST_F(Print, UntrappedErrorLine) {
  set_colours(15, 0);
  clear_screen();
  print_text("Untrapped Error: ");
  print_number_line(5);
  // Two blanks precede the 5: one ends the text, the other is the number's sign place.
  EXPECT_EQ(row_text(1).substr(0, 20), "Untrapped Error:  5 ");
  EXPECT_EQ(console().row, 2);
  EXPECT_EQ(console().cell(25, 80).attribute, 0x0F);
}

}  // namespace
}  // namespace duelsort
