/*
 * Paints the title in two passes: table rows built to one width, then captions written over blank
 * rows at absolute positions, so moving the box or a row means moving its captions too.
 */
#include "ranking/title_and_end.hpp"

#include <string>

#include "ranking/routine_codes.hpp"
#include "services/console.hpp"
#include "services/print.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

// The title box row by row (code page 437 box characters); an indent of -1 is a double line.
struct BoxRow {
  int left;
  int indent;
  const char* words;
  int right;
};
constexpr int kInnerWidth = 37;
constexpr BoxRow kTitleBox[] = {
    {201, -1, "", 187},
    {186, 0, "", 186},
    {186, 0, "", 186},
    {186, 0, "", 186},
    {186, 9, "Pair Choice Ordering", 186},
    {186, 0, "", 186},
    {186, 0, "", 186},
    {186, 0, "", 186},
    {186, 12, "A. Pell Norvin", 186},
    {186, 13, "Quarry Falls", 186},
    {200, -1, "", 188},
};

// Pads or cuts the inside to 37 characters so that the right border lines up: indent 9 plus 20
// characters of words gets 8 trailing spaces.
Text box_line(const BoxRow& row) {
  std::string inner = row.indent < 0
                          ? std::string(kInnerWidth, static_cast<char>(205))
                          : std::string(static_cast<size_t>(row.indent), ' ') + row.words;
  inner.resize(kInnerWidth, ' ');
  return Text(static_cast<char>(row.left) + inner + static_cast<char>(row.right));
}

}  // namespace

void show_title_box() {
  const LocalRoutine site(routine::kShowTitleBox);
  clear_screen();
  set_cursor(2, 1);
  set_colours(kLightBlue, kBlack);
  for (const BoxRow& row : kTitleBox) {
    // With both borders a row is 39 wide, so the box spans columns 21 to 59.
    move_to_column(21);
    print_line(box_line(row));
  }
  // The captions follow the loop, whose blank rows would otherwise overwrite them.
  set_colours(kWhite, kBlack);
  set_cursor(3, 35);
  print_text("DUELSORT.EXE");
  set_colours(kWhite, kRed);
  set_cursor(4, 38);
  print_text(" 1.02 ");
  set_colours(kLightGreen, kBlack);
  set_cursor(8, 32);
  print_text("Freely Distributed");
  set_colours(kLightGrey, kBlack);
}

void finish_program() {
  const SiteScope site(kSiteReportAndEnd, routine::kFinishProgram);
  clear_screen();
  set_cursor(12, 36);
  print_line("DUELSORT");
  // Must not return: the function is declared [[noreturn]].
  end_program();
}

}  // namespace duelsort
