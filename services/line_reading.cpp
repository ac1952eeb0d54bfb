#include "services/line_reading.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "host/text/ascii.hpp"
#include "host/text/cp437.hpp"
#include "services/channels.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

constexpr int kWorkAreaSize = 255;
constexpr int kCtrlZ = 26;
// A line of characters of four bytes each is the longest whose text a line can hold; the bytes
// of a longer one would also be kept for nothing (a file of NUL bytes without a line end).
constexpr size_t kMaxOwnLineBytes = 4 * static_cast<size_t>(kMaxTextLength);
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

int get_byte(int channel, ChannelBuffer& buffer) {
  if (buffer.at_end) return kEndOfData;
  if (buffer.position >= buffer.fill && !refill_channel_buffer(channel)) {
    buffer.at_end = true;
    return kEndOfData;
  }
  const int byte = buffer.bytes[static_cast<size_t>(buffer.position++)];
  if (byte == kCtrlZ) {
    // The Ctrl-Z and everything after it are never delivered.
    --buffer.position;
    buffer.at_end = true;
    return kEndOfData;
  }
  return byte;
}

void unget_byte(ChannelBuffer& buffer) {
  if (buffer.position > 0) --buffer.position;
}

// A line gathers in a work area of 255 bytes; each full area is joined to the text so far,
// so only the texts' own limits bound a line.
class LineGatherer {
 public:
  void add(int byte) {
    work_[static_cast<size_t>(used_++)] = static_cast<char>(byte);
    if (used_ == kWorkAreaSize) join_work_area();
  }
  Text finish() {
    join_work_area();
    return std::move(gathered_);
  }

 private:
  void join_work_area() {
    if (used_ == 0) return;
    if (gathered_.length() + used_ > kMaxTextLength) {
      raise_error(kIllegalFunctionCall, op::kChannelInput);
    }
    std::string joined(gathered_.bytes());
    joined.append(work_.data(), static_cast<size_t>(used_));
    Text next(joined);  // the old text and the joined copy are both held here
    gathered_ = std::move(next);
    used_ = 0;
  }

  Text gathered_;
  std::array<char, kWorkAreaSize> work_{};
  int used_ = 0;
};

// After an LF: further LFs join it, and a CR right after them is kept and does not end the line.
void take_line_feed_run(int channel, ChannelBuffer& buffer, LineGatherer& line) {
  line.add(kLineFeed);
  int next = get_byte(channel, buffer);
  while (next == kLineFeed) {
    line.add(kLineFeed);
    next = get_byte(channel, buffer);
  }
  if (next == kCarriageReturn) {
    line.add(kCarriageReturn);
  } else if (next != kEndOfData) {
    unget_byte(buffer);
  }
}

// Takes the characters of `own` from `at` into the line's text while `lookahead` bytes stand
// after each (a character has at most four bytes); NUL leaves the text, as from every line.
void take_characters(const std::string& own, size_t& at, size_t lookahead, LineGatherer& line) {
  while (at + lookahead <= own.size() && at < own.size()) {
    const Cp437Character character = cp437_character(own, at);
    if (character.code != 0) line.add(character.code);
    at += character.length;
  }
}

// Under the Linux conventions LF, CR LF and a lone CR end a line, and every other byte is the
// item's own; its text is the code page 437 characters those bytes stand for, gathered as they
// come, so that the text store's limits are met where they are met by the PC's rules.
Text read_linux_line(int channel, ChannelBuffer& buffer, int first) {
  constexpr size_t kLongestCharacter = 4;
  std::string own;
  size_t taken = 0;
  LineGatherer line;
  for (int byte = first; byte != kEndOfData; byte = get_byte(channel, buffer)) {
    if (byte == kCarriageReturn) {
      const int next = get_byte(channel, buffer);
      if (next != kLineFeed && next != kEndOfData) unget_byte(buffer);
      break;
    }
    if (byte == kLineFeed) break;
    if (own.size() == kMaxOwnLineBytes) raise_error(kIllegalFunctionCall, op::kChannelInput);
    own += static_cast<char>(byte);
    take_characters(own, taken, kLongestCharacter, line);
  }
  take_characters(own, taken, 0, line);
  return Text::with_own_bytes(line.finish(), std::move(own));
}

// What a line read by the PC's rules held, for the end's word about files written on Linux.
void note_pc_line(ChannelBuffer& buffer, const Text& line, bool ended_by_carriage_return) {
  const std::string_view bytes = line.bytes();
  buffer.saw_carriage_return = buffer.saw_carriage_return || ended_by_carriage_return ||
                               bytes.find('\r') != std::string_view::npos;
  buffer.saw_line_feed = buffer.saw_line_feed || bytes.find('\n') != std::string_view::npos;
  for (size_t at = 0; !buffer.saw_multibyte_utf8 && at < bytes.size();) {
    const Cp437Character character = cp437_character(bytes, at);
    buffer.saw_multibyte_utf8 = character.multibyte;
    at += character.length;
  }
}

// The first look at an input channel: under the Linux conventions a UTF-8 byte-order mark that
// starts the data is dropped.
void begin_reading(int channel, ChannelBuffer& buffer) {
  if (buffer.started) return;
  buffer.started = true;
  if (!linux_file_conventions() || buffer.at_end) return;
  const int size = static_cast<int>(kByteOrderMark.size());
  if (fill_channel_buffer(channel, size) < size) return;
  const auto* held = reinterpret_cast<const char*>(buffer.bytes.data()) + buffer.position;
  if (std::string_view(held, kByteOrderMark.size()) == kByteOrderMark) buffer.position += size;
}

}  // namespace

int channel_get_byte(int channel) {
  return get_byte(channel, channel_input_buffer(channel, kBadFileMode));
}

void channel_unget_byte(int channel) {
  unget_byte(channel_input_buffer(channel, kBadFileMode));
}

Text read_channel_line(int channel) {
  ChannelBuffer& buffer = channel_input_buffer(channel, kInputPastEnd);
  begin_reading(channel, buffer);
  int byte = get_byte(channel, buffer);
  if (byte == kEndOfData) raise_error(kInputPastEnd, op::kChannelInput);
  if (linux_file_conventions()) return read_linux_line(channel, buffer, byte);
  LineGatherer line;
  bool carriage_return = false;
  for (; byte != kEndOfData; byte = get_byte(channel, buffer)) {
    if (byte == kCarriageReturn) {
      const int next = get_byte(channel, buffer);
      if (next != kLineFeed && next != kEndOfData) unget_byte(buffer);
      buffer.saw_line_feed = buffer.saw_line_feed || next == kLineFeed;
      carriage_return = true;
      break;
    }
    if (byte == kLineFeed) {
      take_line_feed_run(channel, buffer, line);
    } else if (byte != 0) {
      line.add(byte);
    }
  }
  Text text = line.finish();
  note_pc_line(buffer, text, carriage_return);
  return text;
}

PcLinesSeen pc_lines_seen(int channel) {
  const ChannelBuffer& buffer = channel_input_buffer(channel, kBadFileMode);
  return {buffer.saw_line_feed, buffer.saw_carriage_return, buffer.saw_multibyte_utf8};
}

bool channel_at_end(int channel) {
  ChannelBuffer& buffer = channel_input_buffer(channel, kBadFileMode);
  begin_reading(channel, buffer);
  if (get_byte(channel, buffer) == kEndOfData) return true;
  unget_byte(buffer);
  return false;
}

}  // namespace duelsort
