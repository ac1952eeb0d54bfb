// The centring of the processing text: the PC's rounding to a 16-bit integer, ties to even, and
// the column it gives a text.
#include "ranking/list_loading.hpp"

#include <gtest/gtest.h>

#include <string>

#include "services/runtime_errors.hpp"
#include "services/text.hpp"

namespace duelsort {
namespace {

TEST(CentringColumn, RoundsToInt16TiesToEvenAndOverflowsOutsideItsRange) {
  struct Row {
    float in;
    int out;
  };
  const Row rows[] = {{0.5f, 0},         {1.5f, 2},          {2.5f, 2},   {3.5f, 4},
                      {27.5f, 28},       {28.5f, 28},        {-1.5f, -2}, {-2.5f, -2},
                      {32767.4f, 32767}, {-32768.5f, -32768}};
  for (const Row& row : rows) EXPECT_EQ(round_to_int16(row.in), row.out) << row.in;
  arm_error_trap([] {});
  EXPECT_THROW(round_to_int16(32767.5f), RaisedError);
  EXPECT_EQ(error_number(), kOverflow);
}

TEST(CentringColumn, HalvesGoToTheEvenNeighbour) {
  struct Row {
    int name_length;
    int column;
  };
  const Row rows[] = {{0, 34}, {4, 32}, {6, 30}, {8, 30}, {10, 28}, {9, 29}, {65, 1}, {66, 0}};
  for (const Row& row : rows) {
    const Text processing = concat_texts(
        concat_texts(" Processing ", Text(std::string(static_cast<size_t>(row.name_length), 'N'))),
        " ");
    EXPECT_EQ(centring_column(processing), row.column) << "name of " << row.name_length;
  }
}

}  // namespace
}  // namespace duelsort
