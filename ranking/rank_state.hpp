// The program's one state record: the list, its tallies and the listing counters.
#pragma once

#include <array>
#include <cstdint>

#include "services/text.hpp"

namespace duelsort {

struct RankState {
  static constexpr int kCapacity = 200;  // item slots 1 to 200; slot 0 is never used

  Text blank_row;  // 78 blanks: clears columns 1 to 78 of a row
  Text list_name;  // as the user typed it
  Text processing_text;
  std::array<Text, kCapacity + 1> item_texts;
  std::array<float, kCapacity + 1> tallies{};  // whole numbers held in single precision
  int item_count = 0;
  int line_count = 0;  // lines on the current screen group or printed page
  Text last_key;       // the key taken by the latest wait_for_any_key
};

// The second group of the fatal message's address: the routine whose statement failed.
namespace routine {
inline constexpr std::uint16_t kRunProgram = 0x0100;
inline constexpr std::uint16_t kShowTitleBox = 0x0102;
inline constexpr std::uint16_t kFinishProgram = 0x0104;
inline constexpr std::uint16_t kLoadItemList = 0x0110;
inline constexpr std::uint16_t kPairChoices = 0x0120;
inline constexpr std::uint16_t kSortByTally = 0x0130;
inline constexpr std::uint16_t kOutputMenu = 0x0140;
inline constexpr std::uint16_t kReportFile = 0x0142;
inline constexpr std::uint16_t kPrinter = 0x0144;
inline constexpr std::uint16_t kScreenListing = 0x0146;
inline constexpr std::uint16_t kPageHeader = 0x0148;
inline constexpr std::uint16_t kAnotherOutput = 0x014A;
inline constexpr std::uint16_t kHandleError = 0x0150;
inline constexpr std::uint16_t kWaitForAnyKey = 0x0160;
inline constexpr std::uint16_t kPauseOneSecond = 0x0162;
}  // namespace routine

}  // namespace duelsort
