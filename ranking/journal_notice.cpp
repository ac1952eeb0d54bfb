#include "ranking/journal_notice.hpp"

#include <algorithm>
#include <cstdint>

#include "services/console.hpp"
#include "services/program_lifetime.hpp"

namespace duelsort {
namespace {

constexpr int kNoticeRow = kScreenRows;
constexpr int kNoticeColumn = 10;
// Up to column 80 and no further: one more character would wrap the bottom row and scroll.
constexpr std::size_t kNoticeWidth = kScreenColumns - kNoticeColumn + 1;
constexpr std::size_t kMostReason = 50;

JournalNotice* g_standing = nullptr;  // the notice on row 25 now, for an end of the program

std::string answers_word(int count) {
  return count == 1 ? "answer" : "answers";
}

// A reason may hold a user's path: a byte that is no printable ASCII shows as '?', so that no
// control code reaches the console writer (a CR there would scroll the window).
std::string printable(std::string_view words) {
  std::string shown(words.substr(0, std::min(words.size(), kNoticeWidth)));
  for (char& c : shown) {
    if (c < 32 || c > 126) c = '?';
  }
  return shown;
}

int foreground_of(std::uint8_t attribute) {
  return (attribute & 0x0F) + ((attribute & kBlinkBit) != 0 ? kBlinking : 0);
}

int background_of(std::uint8_t attribute) {
  return (attribute >> 4) & 0x07;
}

// Written cell by cell through the console writer: the notice charges nothing to the text
// store, so a list that left it full still gets its pairs.
void write_cells(int column, std::string_view codes, std::uint8_t attribute) {
  set_cursor(kNoticeRow, column);
  set_colours(foreground_of(attribute), background_of(attribute));
  for (const char c : codes) console_put_char(static_cast<std::uint8_t>(c));
}

}  // namespace

std::string resumed_notice(int replayed) {
  return "Going on after " + std::to_string(replayed) + " kept " + answers_word(replayed) +
         "; DUELSORT_JOURNAL=new starts afresh";
}

std::string not_kept_notice(std::string_view reason) {
  return "Answers not kept: " + std::string(reason.substr(0, std::min(reason.size(), kMostReason)));
}

std::string other_order_notice(int answers, std::string_view order) {
  const std::string kept = std::to_string(answers) + " " + answers_word(answers) + " kept in the ";
  if (order == "fewest") return kept + "fewest order; DUELSORT_PAIRS=fewest goes on";
  return kept + "full order; unset DUELSORT_PAIRS to go on";
}

JournalNotice::JournalNotice(const JournalOpening& opening) {
  if (opening.replayed > 0) {
    first_words_ = resumed_notice(opening.replayed);
    first_at_ = static_cast<std::size_t>(opening.replayed);
  } else if (opening.other_order_answers > 0) {
    first_words_ = other_order_notice(opening.other_order_answers, opening.other_order);
  }
  first_due_ = !first_words_.empty();
}

JournalNotice::~JournalNotice() {
  if (g_standing == this) g_standing = nullptr;
}

void JournalNotice::at_pair(std::size_t answers) {
  if (not_kept_shown_) return;
  if (const std::string reason = answer_journal_not_kept(); !reason.empty()) {
    first_due_ = false;
    show(not_kept_notice(reason));
    not_kept_shown_ = true;
  } else if (first_due_ && answers == first_at_) {
    first_due_ = false;
    show(first_words_);
  }
}

void JournalNotice::at_menu(std::size_t answers) {
  if (first_due_ && first_at_ > 0 && answers == first_at_) {
    first_due_ = false;
    show(first_words_);
  }
}

void JournalNotice::after_answer() {
  if (!not_kept_shown_) erase();
}

void JournalNotice::erase() {
  if (!shown_) return;
  const int row = console().row;
  const int column = console().column;
  if (key_line_was_on_) {
    // The key labels are one attribute across the row: shown again as they were.
    set_colours(foreground_of(row_before_[0].attribute), background_of(row_before_[0].attribute));
    show_key_line(true);
  } else {
    for (int c = kNoticeColumn; c <= kScreenColumns; ++c) {
      const Cell& before = row_before_[static_cast<std::size_t>(c - 1)];
      write_cells(c, std::string(1, static_cast<char>(before.code)), before.attribute);
    }
  }
  set_colours(kLightGrey, kBlack);
  set_cursor(row, std::min(column, kScreenColumns));
  shown_ = false;
  g_standing = nullptr;
}

void JournalNotice::show(const std::string& words) {
  erase();
  const ConsoleState& screen = console();
  const int row = screen.row;
  const int column = screen.column;
  for (int c = 1; c <= kScreenColumns; ++c) {
    row_before_[static_cast<std::size_t>(c - 1)] = screen.cell(kNoticeRow, c);
  }
  // The key labels (Ctrl-T at the list prompt) give way to the notice while it stands.
  key_line_was_on_ = screen.key_line_on;
  if (key_line_was_on_) show_key_line(false);
  write_cells(kNoticeColumn, printable(words), pc_attribute(kDarkGrey, kBlack));
  set_colours(kLightGrey, kBlack);
  set_cursor(row, std::min(column, kScreenColumns));
  shown_ = true;
  g_standing = this;
  if (!end_action_added_) {
    add_end_action([] {
      if (g_standing != nullptr) g_standing->erase();
    });
    end_action_added_ = true;
  }
}

}  // namespace duelsort
