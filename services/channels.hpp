// Numbered channels on disk files and printer devices.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/files.hpp"
#include "services/print.hpp"
#include "services/text.hpp"

namespace duelsort {

enum class ChannelMode { input, output };

void open_channel(const Text& name, ChannelMode mode, int number);
void close_all_channels();

// The disk file the latest input channel was opened on, as it was opened (the list just loaded,
// for the answer journal); none when that channel was a device or no input channel has opened.
std::optional<FileIdentity> last_input_file();
// The host path that file was opened by (relative to the working directory, or absolute); "" for
// none.
std::string last_input_path();

// Whether an output channel of this run has opened the disk file `file` (a journal that a
// report was written over).
bool opened_for_output(const FileIdentity& file);

// The lines standard error gets at the end about the printer commands that failed: for each
// printer, its latest failure and what the command said last.
std::vector<std::string> printer_complaints();

// The print layer's target for channel `number`: raises 52 when it is not open, 54 for input.
PrintTarget& channel_target(int number);

void channel_put_byte(int number, std::uint8_t byte);
void channel_end_line(int number);
int channel_column(int number);
int channel_width(int number);

// The 512-byte block a disk file channel writes through and reads ahead through.
inline constexpr int kChannelBufferSize = 512;
struct ChannelBuffer {
  std::array<std::uint8_t, kChannelBufferSize> bytes{};
  int fill = 0;         // bytes held
  int position = 0;     // input: the next byte to deliver
  bool at_end = false;  // input: the end of the data was met; it stays until the channel closes
};

// The read side of channel `number` for the line reader: 52 when it is not open,
// `error_for_output` when it is open for output, 5 for the keyboard device.
ChannelBuffer& channel_input_buffer(int number, int error_for_output);
// Reads the next block of an input channel into its buffer; false at the end of the file.
// Raises the errors of a refused read or a failing device.
bool refill_channel_buffer(int number);

// What an open channel takes from the text store beside the texts: its record, and the
// buffer of a disk file.
inline constexpr int kChannelRecordCost = 64;

// Start-up of the channel service: the printers' columns at 0, and close_all_channels as an end
// action.
void start_channels();

// Every channel closed (a failing one all the same, its error dropped), the printers' columns at 0.
void reset_channels();

}  // namespace duelsort
