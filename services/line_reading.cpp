#include "services/line_reading.hpp"

#include <array>
#include <string>
#include <utility>

#include "services/channels.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

constexpr int kWorkAreaSize = 255;
constexpr int kCtrlZ = 26;
constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;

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

}  // namespace

int channel_get_byte(int channel) {
  return get_byte(channel, channel_input_buffer(channel, kBadFileMode));
}

void channel_unget_byte(int channel) {
  unget_byte(channel_input_buffer(channel, kBadFileMode));
}

Text read_channel_line(int channel) {
  ChannelBuffer& buffer = channel_input_buffer(channel, kInputPastEnd);
  int byte = get_byte(channel, buffer);
  if (byte == kEndOfData) raise_error(kInputPastEnd, op::kChannelInput);
  LineGatherer line;
  for (; byte != kEndOfData; byte = get_byte(channel, buffer)) {
    if (byte == kCarriageReturn) {
      const int next = get_byte(channel, buffer);
      if (next != kLineFeed && next != kEndOfData) unget_byte(buffer);
      break;
    }
    if (byte == kLineFeed) {
      take_line_feed_run(channel, buffer, line);
    } else if (byte != 0) {
      line.add(byte);
    }
  }
  return line.finish();
}

bool channel_at_end(int channel) {
  ChannelBuffer& buffer = channel_input_buffer(channel, kBadFileMode);
  if (get_byte(channel, buffer) == kEndOfData) return true;
  unget_byte(buffer);
  return false;
}

}  // namespace duelsort
