// What row 25 tells of the answer journal at the pairs, where the screens have nothing to say:
// that the answers were kept and how to start afresh, that none are being kept and why, or that
// the other order holds them. Written from column 10 in dark grey on black with the pair it
// comes with; erased, the row holds again what it held before.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "services/answer_journal.hpp"
#include "services/console.hpp"

namespace duelsort {

// The notices' words; K without separators, "answer" when K is 1.
std::string resumed_notice(int replayed);
std::string not_kept_notice(std::string_view reason);
std::string other_order_notice(int answers, std::string_view order);

class JournalNotice {
 public:
  // For the pairs after the journal began: the first pair shown after the replayed ones tells
  // of them, or of the other order's answers when there are none. Without an opening (the
  // pairs again after the output menu) only a journal that keeps nothing is told.
  explicit JournalNotice(const JournalOpening& opening = {});
  ~JournalNotice();
  JournalNotice(const JournalNotice&) = delete;
  JournalNotice& operator=(const JournalNotice&) = delete;

  // A pair is on the screen with `answers` given before it: writes what is due at it.
  void at_pair(std::size_t answers);
  // The output menu is on the screen after `answers`: when the replayed answers ended the pairs
  // before one was shown, the menu tells of them in its place, until it takes a key (erase).
  void at_menu(std::size_t answers);
  // An answer was given (a replayed one too) or taken back: the notice of the resumed run or of
  // the other order goes.
  void after_answer();
  // The pairs are over, or the program ends at one: row 25 as the screens have it, so that the
  // last screen and the lines written after it at an end do not mix with a notice.
  void erase();

 private:
  void show(const std::string& words);

  std::string first_words_;   // what the first pair shown tells, "" for nothing
  std::size_t first_at_ = 0;  // the answers before that pair
  bool first_due_ = false;
  bool not_kept_shown_ = false;
  bool shown_ = false;
  bool end_action_added_ = false;
  bool key_line_was_on_ = false;
  std::array<Cell, kScreenColumns> row_before_{};  // row 25 before the notice came
};

}  // namespace duelsort
