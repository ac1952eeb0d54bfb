// The program's one state record: the list, its tallies and the listing counters.
#pragma once

#include <array>
#include <string>

#include "services/item_capacity.hpp"
#include "services/text.hpp"

namespace duelsort {

struct RankState {
  Text blank_row;  // 78 blanks: clears columns 1 to 78 of a row
  Text list_name;  // as the user typed it
  Text processing_text;
  std::array<Text, kItemCapacity + 1> item_texts;  // slots 1 to 200; slot 0 is never used
  std::array<float, kItemCapacity + 1> tallies{};  // whole numbers held in single precision
  int item_count = 0;
  int line_count = 0;   // lines on the current screen group or printed page
  Text last_key;        // the key taken by the latest wait_for_any_key
  std::string answers;  // 'A' or 'B' for each pair answered, in the order the pairs came
  // Slot k holds the item loaded into slot loaded_slot[k]: the sort's moves, so that the list's
  // order can come back when an answer is taken back at the output menu.
  std::array<int, kItemCapacity + 1> loaded_slot{};
  bool menu_takes_back = false;  // Backspace at the output menu takes the last answer back
};

}  // namespace duelsort
