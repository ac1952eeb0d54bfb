// The 80x25 text screen as the host shows it: the cells with their PC attributes, the cursor and
// its shape, and the display that brings a terminal up to them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace duelsort {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr std::size_t kScreenCells = std::size_t{kScreenRows} * kScreenColumns;

// The 16 PC colours; a foreground past 15 is the same colour blinking (kBlinking + colour).
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
inline constexpr int kBlinking = 16;

// A cell's attribute byte: bit 7 blinks, bits 4-6 the background, bits 0-3 the foreground
// (of a foreground 0 to 31 and a background 0 to 15).
inline constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t pc_attribute(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground >= kBlinking ? kBlinkBit : 0) |
                                   (background & 7) << 4 | (foreground & 15));
}

struct Cell {
  std::uint8_t code = 32;
  std::uint8_t attribute = pc_attribute(kLightGrey, kBlack);
  friend bool operator==(const Cell&, const Cell&) = default;
};

using ScreenCells = std::array<Cell, kScreenCells>;

enum class CursorShape { hidden, underline, block };

// What a display shows: every cell, where the cursor is and how it looks.
struct ScreenState {
  int row = 1;     // 1 to 25
  int column = 1;  // 1 to 81; 81: column 80 was just written and the wrap waits
  ScreenCells cells{};
  CursorShape cursor = CursorShape::hidden;  // shown only while a line is read
  std::uint64_t generation = 0;              // grows with every change a display must show
  // A writer that marks the rows it changes (the console) lets a display compare only those:
  // each changed row holds a generation above that of any frame shown before the change. A
  // screen whose writer does not mark them is compared whole. A copy keeps the marks: whoever
  // changes its cells marks those rows too, or clears rows_marked.
  bool rows_marked = false;
  std::array<std::uint64_t, kScreenRows> row_generation{};

  Cell& cell(int r, int c) { return cells[index(r, c)]; }
  const Cell& cell(int r, int c) const { return cells[index(r, c)]; }
  // Marks row `r` changed: it takes the generation the screen grows to with this change.
  void mark_row(int r) { row_generation[static_cast<std::size_t>(r - 1)] = generation + 1; }

 private:
  static std::size_t index(int r, int c) {
    return static_cast<std::size_t>((r - 1) * kScreenColumns + c - 1);
  }
};

// Where the screen is shown: the terminal presenter, or nothing (memory only).
class Display {
 public:
  virtual ~Display() = default;
  virtual void present(const ScreenState& screen) = 0;  // bring the view up to the screen
  // Brings the view up to `screen`, then sounds: the bell comes after what was written before it.
  virtual void bell(const ScreenState& screen) = 0;
};

}  // namespace duelsort
