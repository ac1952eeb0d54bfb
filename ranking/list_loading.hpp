// The list prompt and the loading of the list file into the item table.
#pragma once

#include <cstdint>

#include "ranking/rank_state.hpp"
#include "services/text.hpp"

namespace duelsort {

// Asks for the list name, ends the program on "END", and loads the file's lines as items.
void load_item_list(RankState& state);

// Row 15 blank, then the processing text centred on it in white on blue.
void show_processing_text(const RankState& state);

// The PC's conversions the centring goes through: the nearest integer, ties to even, and 6
// (overflow) outside the 16-bit range; and a 16-bit integer as a single.
std::int16_t round_to_int16(float value);
float int16_to_single(std::int16_t value);

// The column that centres `text` on the 80 columns, an exact half going to the even neighbour;
// below 1 for a text of 79 characters or more.
std::int16_t centring_column(const Text& text);

}  // namespace duelsort
