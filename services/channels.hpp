// Numbered channels on disk files and printer devices.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/files.hpp"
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
// printer, each failure since its last success and what the command said last.
std::vector<std::string> printer_complaints();

// The print layer's target for channel `number`: raises 52 when it is not open, 54 for input.
PrintTarget& channel_target(int number);

void channel_put_byte(int number, std::uint8_t byte);
// A text's characters: on a disk file or printer that takes UTF-8, an item's own bytes.
void channel_put_text(int number, const Text& text);
void channel_end_line(int number);
int channel_column(int number);
int channel_width(int number);

// The 512-byte block a disk file channel writes through and reads ahead through.
inline constexpr int kChannelBufferSize = 512;
struct ChannelBuffer {
  std::array<std::uint8_t, kChannelBufferSize> bytes{};
  int fill = 0;          // bytes held
  int position = 0;      // input: the next byte to deliver
  bool at_end = false;   // input: the end of the data was met; it stays until the channel closes
  bool started = false;  // input: a line has been asked for
  // Input read by the PC's rules: what the lines held, so that the end can tell of a file that
  // was written as Linux writes them.
  bool saw_line_feed = false;
  bool saw_carriage_return = false;
  bool saw_multibyte_utf8 = false;
};

// The read side of channel `number` for the line reader: 52 when it is not open,
// `error_for_output` when it is open for output, 5 for the keyboard device.
ChannelBuffer& channel_input_buffer(int number, int error_for_output);
// Reads the next block of an input channel into its buffer; false at the end of the file.
// Raises the errors of a refused read or a failing device.
bool refill_channel_buffer(int number);
// Reads on until the buffer holds `count` bytes from its position, or the file has ended;
// returns the bytes held from the position (at most the buffer's size).
int fill_channel_buffer(int number, int count);

// What an open channel takes from the text store beside the texts: its record, and the
// buffer of a disk file.
inline constexpr int kChannelRecordCost = 64;

// Start-up of the channel service: the printers' columns at 0, the file conventions from
// DUELSORT_FILES, and close_all_channels as an end action.
void start_channels();

// DUELSORT_FILES=linux: files as Linux writes them. The list's lines end at LF too and are read
// as UTF-8 (line_reading.hpp); a report file and every printer get UTF-8, the items' own bytes,
// and a report file lines ended by LF alone; a list's name may be typed as Linux names it.
bool linux_file_conventions();
void set_linux_file_conventions(bool on);  // start-up and tests

// The name to open for a list name typed at the prompt. Under the Linux conventions, a typed
// name that the rules refuse (64) or do not find (53, 76), but that names an existing file as
// Linux takes it (as UTF-8, case kept; from the working directory, from the root, or "~/" from
// HOME), gives the name the rules accept for that file (its short aliases); anything else is
// `typed` itself.
Text linux_list_name(const Text& typed);

// The lines standard error gets at the end about the files read: the first of each kind.
void tell_at_end(std::string_view kind, std::string line);
std::vector<std::string> file_notices();

// Every channel closed (a failing one all the same, its error dropped), the printers' columns at 0.
void reset_channels();

}  // namespace duelsort
