// The program's routines by number, for the fatal message: its address's second group names the
// routine whose statement failed.
#pragma once

#include <cstdint>

namespace duelsort {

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
