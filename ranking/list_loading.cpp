#include "ranking/list_loading.hpp"

#include <cmath>
#include <string>

#include "ranking/routine_codes.hpp"
#include "ranking/title_and_end.hpp"
#include "services/channels.hpp"
#include "services/console.hpp"
#include "services/line_editor.hpp"
#include "services/line_reading.hpp"
#include "services/print.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

void ask_list_name(RankState& state) {
  set_cursor(15, 22);
  set_colours(kWhite, kBlue);
  print_text(" Enter Data File Name: ");
  set_colours(kLightGrey, kBlack);
  set_cursor(15, 47);
  state.list_name = read_console_line();
}

// A list read by the PC's rules that Linux wrote is told of at the end, once the terminal is back:
// the screens stay as they are.
void tell_of_linux_text(const RankState& state) {
  const PcLinesSeen seen = pc_lines_seen(1);
  const std::string list = "duelsort: the list " + std::string(state.list_name.bytes());
  if (seen.line_feed && !seen.carriage_return) {
    tell_at_end("line feeds", list +
                                  " has lines ended by LF alone, as Linux writes them, and was "
                                  "read as one item; DUELSORT_FILES=linux reads such lists");
  }
  if (seen.multibyte_utf8) {
    tell_at_end("utf-8", list +
                             " holds UTF-8 text, which was shown as code page 437 characters; "
                             "DUELSORT_FILES=linux reads such lists");
  }
}

// Every line, an empty one included, is one item. A line past the table's capacity stops the
// loading with error 9 instead of writing outside it; the refused list gives its text space
// back, so that the next list has the whole store.
void read_items(RankState& state) {
  int k = 1;
  while (!channel_at_end(1)) {
    if (k > kItemCapacity) {
      close_all_channels();
      for (Text& item : state.item_texts) item = Text();
      raise_error(kSubscriptOutOfRange);
    }
    state.item_texts[static_cast<size_t>(k)] = read_channel_line(1);
    ++k;
  }
  if (!linux_file_conventions()) tell_of_linux_text(state);
  close_all_channels();
  state.item_count = k - 1;
}

}  // namespace

void load_item_list(RankState& state) {
  SiteScope site(kSiteStart, routine::kLoadItemList);
  ask_list_name(state);
  if (texts_equal(to_upper(state.list_name), "END")) finish_program();
  site.label(kSiteListFile);
  state.list_name = linux_list_name(state.list_name);
  open_channel(state.list_name, ChannelMode::input, 1);
  state.processing_text =
      concat_texts(concat_texts(" Processing ", to_upper(state.list_name)), " ");
  show_processing_text(state);
  read_items(state);
}

void show_processing_text(const RankState& state) {
  set_cursor(15, 1);
  print_line(state.blank_row);
  set_cursor(15, centring_column(state.processing_text));
  set_colours(kWhite, kBlue);
  print_line(state.processing_text);
  set_colours(kLightGrey, kBlack);
}

std::int16_t round_to_int16(float value) {
  if (!std::isfinite(value)) raise_error(kOverflow, op::kRound);
  const float rounded = std::nearbyint(value);  // the default rounding: halves to even
  if (rounded < -32768.0f || rounded > 32767.0f) raise_error(kOverflow, op::kRound);
  return static_cast<std::int16_t>(rounded);
}

float int16_to_single(std::int16_t value) {
  return static_cast<float>(value);
}

std::int16_t centring_column(const Text& text) {
  const auto room = static_cast<std::int16_t>(kScreenColumns - text_length(text));
  return round_to_int16(int16_to_single(room) / 2.0f);
}

}  // namespace duelsort
