#include "services/channels.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "host/ascii.hpp"
#include "host/files.hpp"
#include "host/platform.hpp"
#include "host/printer.hpp"
#include "services/console.hpp"
#include "services/file_names.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

constexpr int kMaxChannel = 255;
constexpr int kDiskWidth = 255;  // no limit
constexpr int kPrinterWidth = 80;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kBackspace = 8;

enum class Device { keyboard, screen, console, com1, com2, lpt1, lpt2, lpt3, pipe };

struct DeviceWordRow {
  std::string_view word;
  Device device;
};

constexpr std::array<DeviceWordRow, 9> kDeviceWords{{
    {"KYBD", Device::keyboard},
    {"SCRN", Device::screen},
    {"CONS", Device::console},
    {"COM1", Device::com1},
    {"COM2", Device::com2},
    {"LPT1", Device::lpt1},
    {"LPT2", Device::lpt2},
    {"LPT3", Device::lpt3},
    {"PIPE", Device::pipe},
}};

enum class TargetKind { disk_file, printer, console, keyboard };

// Errno to error number, one table per place a failure can arise.
struct ErrnoRow {
  int error;
  int number;
};

// Device conditions shared by disks and devices.
constexpr std::array<ErrnoRow, 7> kDeviceConditions{{
    {EROFS, kPermissionDenied},
    {ETXTBSY, kPermissionDenied},
    {EAGAIN, kPermissionDenied},  // a lock held by another program
    {ENODEV, kDeviceUnavailable},
    {ENXIO, kDeviceUnavailable},
    {kNoMediumError, kDiskNotReady},
    {kWrongMediumError, kDiskMediaError},
}};

constexpr std::array<ErrnoRow, 5> kOpenFailures{{
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {EISDIR, kPathFileAccessError},
    {EACCES, kPathFileAccessError},
    {EPERM, kPathFileAccessError},
}};

constexpr std::array<ErrnoRow, 4> kDiskFullConditions{{
    {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},
    {EFBIG, kDiskFull},
    {EIO, kDeviceIoError},
}};

// A refused read or write of an open file.
constexpr std::array<ErrnoRow, 4> kRefusals{{
    {EACCES, kPathFileAccessError},
    {EPERM, kPathFileAccessError},
    {EBADF, kPathFileAccessError},
    {EISDIR, kPathFileAccessError},
}};

constexpr std::array<ErrnoRow, 9> kPrinterConditions{{
    {ENOSPC, kOutOfPaper},
    {EDQUOT, kOutOfPaper},
    {EFBIG, kOutOfPaper},  // a printer that is a file, at the file size limit
    {EIO, kDeviceFault},
    {EPIPE, kDeviceFault},  // the spooler command has gone
    {ETIMEDOUT, kDeviceTimeout},
    {ENODEV, kDeviceUnavailable},
    {ENXIO, kDeviceUnavailable},
    {EBADF, kDeviceUnavailable},  // refused without a report from the device
}};

template <size_t N>
std::optional<int> look_up(const std::array<ErrnoRow, N>& table, int error) {
  for (const auto& row : table) {
    if (row.error == error) return row.number;
  }
  return std::nullopt;
}

// The first of the tables' answers that knows the errno, else `otherwise`.
int first_known(std::initializer_list<std::optional<int>> answers, int otherwise) {
  for (const auto& number : answers) {
    if (number) return *number;
  }
  return otherwise;
}

std::optional<int> io_error(int error) {
  return error == EIO ? std::optional<int>(kDeviceIoError) : std::nullopt;
}

int disk_open_error(int error, ChannelMode mode) {
  if (mode == ChannelMode::output && error == ENOENT) return kPathNotFound;
  return first_known(
      {look_up(kOpenFailures, error), look_up(kDeviceConditions, error), io_error(error)},
      mode == ChannelMode::input ? kFileNotFound : kTooManyFiles);
}

int disk_transfer_error(int error) {
  return first_known({look_up(kDiskFullConditions, error), look_up(kRefusals, error),
                      look_up(kDeviceConditions, error)},
                     kDeviceIoError);
}

int printer_error(int error) {
  return look_up(kPrinterConditions, error).value_or(kDeviceIoError);
}

// Holds an open channel's share of the text store for as long as the channel lives.
class StoreCharge {
 public:
  explicit StoreCharge(int bytes) : bytes_(bytes) { text_store().reserve(bytes); }
  ~StoreCharge() { text_store().release(bytes_); }
  StoreCharge(const StoreCharge&) = delete;
  StoreCharge& operator=(const StoreCharge&) = delete;

 private:
  int bytes_;
};

class ChannelPrintTarget final : public PrintTarget {
 public:
  explicit ChannelPrintTarget(int number) : number_(number) {}
  int column() override { return channel_column(number_); }
  int width() override { return channel_width(number_); }
  void put_byte(std::uint8_t byte) override { channel_put_byte(number_, byte); }
  void end_line() override { channel_end_line(number_); }

 private:
  int number_;
};

struct Channel {
  Channel(int n, int charge) : number(n), store(charge) {}

  int number;
  TargetKind target = TargetKind::disk_file;
  ChannelMode mode = ChannelMode::input;
  int width = kDiskWidth;
  int column = 0;   // disk files; a printer channel uses its device's column
  int printer = 0;  // 1 to 3
  ChannelBuffer buffer;
  bool truncate_pending = false;
  Text name;
  File file;
  Printer device;
  bool device_failed = false;  // a failure was reported; closing does not report it again
  StoreCharge store;
};

// The print targets outlive their channels, so a target in use stays valid when a full disk
// closes its channel in the middle of a print statement.
std::array<ChannelPrintTarget, kMaxChannel + 1> make_print_targets() {
  return []<size_t... n>(std::index_sequence<n...>) {
    return std::array<ChannelPrintTarget, kMaxChannel + 1>{
        ChannelPrintTarget(static_cast<int>(n))...};
  }
  (std::make_index_sequence<kMaxChannel + 1>());
}

struct ChannelTable {
  std::array<std::unique_ptr<Channel>, kMaxChannel + 1> open;
  std::array<ChannelPrintTarget, kMaxChannel + 1> print_targets = make_print_targets();
  std::array<int, kPrinterCount> printer_columns{};
  std::optional<FileIdentity> last_input_file;
  std::string last_input_path;             // the host path it was opened by
  std::vector<FileIdentity> output_files;  // every disk file an output channel opened
  // Each printer's latest failing command, as standard error is to tell it at the end.
  std::array<std::vector<std::string>, kPrinterCount> complaints;
};

ChannelTable& table() {
  static ChannelTable channels;
  return channels;
}

std::unique_ptr<Channel>& open_slot(int number) {
  return table().open[static_cast<size_t>(number)];
}

std::optional<Device> device_word(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return std::nullopt;
  for (const auto& row : kDeviceWords) {
    bool same = true;
    for (size_t i = 0; i < 4; ++i) {
      same = same && ascii_upper(name[i]) == row.word[i];
    }
    if (same) return row.device;
  }
  return std::nullopt;
}

Channel& open_channel_at(int number, std::uint16_t operation) {
  if (number < 1 || number > kMaxChannel || !open_slot(number)) {
    raise_error(kBadFileNameOrNumber, operation);
  }
  return *open_slot(number);
}

Channel& output_channel(int number) {
  Channel& channel = open_channel_at(number, op::kChannelOutput);
  if (channel.mode != ChannelMode::output) raise_error(kBadFileMode, op::kChannelOutput);
  return channel;
}

void open_printer(Channel& channel, int n, ChannelMode mode) {
  if (mode == ChannelMode::input) raise_error(kBadFileMode, op::kOpen);
  if (channel.device.open(n, printer_setting(n)) != 0) {
    raise_error(kDeviceUnavailable, op::kOpen);
  }
  channel.target = TargetKind::printer;
  channel.printer = n;
  channel.width = kPrinterWidth;
}

void open_device(Channel& channel, Device device, ChannelMode mode) {
  switch (device) {
    case Device::keyboard:
      // The keyboard only gives; nothing can be printed to it.
      if (mode == ChannelMode::output) raise_error(kBadFileMode, op::kOpen);
      channel.target = TargetKind::keyboard;
      return;
    case Device::screen:
    case Device::console:
      if (mode == ChannelMode::input) raise_error(kBadFileMode, op::kOpen);
      channel.target = TargetKind::console;
      channel.width = kScreenColumns;
      return;
    case Device::lpt1:
      return open_printer(channel, 1, mode);
    case Device::lpt2:
      return open_printer(channel, 2, mode);
    case Device::lpt3:
      return open_printer(channel, 3, mode);
    case Device::com1:
    case Device::com2:  // serial ports are not served
    case Device::pipe:
      raise_error(kDeviceUnavailable, op::kOpen);
  }
}

void open_disk_file(Channel& channel, const FileName& name, ChannelMode mode) {
  const HostPath where = find_host_path(name);
  if (where.found == HostPath::Found::directory_missing) raise_error(kPathNotFound, op::kOpen);
  int error = 0;
  if (mode == ChannelMode::input) {
    if (where.found == HostPath::Found::missing) raise_error(kFileNotFound, op::kOpen);
    error = open_for_reading(where.path, channel.file);
  } else {
    // A missing file is created under its upper-case name.
    error = open_for_writing(where.path, where.found == HostPath::Found::missing, channel.file);
    channel.truncate_pending = true;
  }
  if (error != 0) raise_error(disk_open_error(error, mode), op::kOpen);
  if (FileIdentity identity; channel.file.identity(identity) == 0) {
    if (mode == ChannelMode::input) {
      table().last_input_file = identity;
      table().last_input_path = where.path;
    } else if (std::ranges::find(table().output_files, identity) == table().output_files.end()) {
      table().output_files.push_back(identity);
    }
  }
  channel.name = Text(std::string_view(name.typed_name).substr(0, kMaxTextLength));
}

// Takes channel `number` out of the table: from here on it is closed, whatever follows.
std::unique_ptr<Channel> take_channel(int number) {
  return std::move(open_slot(number));
}

// Writes the buffer of a disk output channel; returns errno. The bytes that reached the file
// leave the buffer.
int write_buffer(Channel& channel) {
  if (channel.truncate_pending) {
    if (const int error = channel.file.cut_to_empty(); error != 0) return error;
    channel.truncate_pending = false;
  }
  size_t written = 0;
  const int error = channel.file.write_all(channel.buffer.bytes.data(),
                                           static_cast<size_t>(channel.buffer.fill), written);
  std::copy(channel.buffer.bytes.begin() + static_cast<long>(written),
            channel.buffer.bytes.begin() + channel.buffer.fill, channel.buffer.bytes.begin());
  channel.buffer.fill -= static_cast<int>(written);
  return error;
}

void disk_put(Channel& channel, std::uint8_t byte) {
  if (channel.buffer.fill == kChannelBufferSize) {
    if (const int error = write_buffer(channel); error != 0) {
      const int number = disk_transfer_error(error);
      // A full disk closes the channel; what was written stays in the file.
      if (number == kDiskFull) take_channel(channel.number);
      raise_error(number, op::kChannelOutput);
    }
  }
  channel.buffer.bytes[static_cast<size_t>(channel.buffer.fill++)] = byte;
  if (byte == kCarriageReturn) {
    channel.column = 0;
  } else if (byte >= 32) {
    channel.column = (channel.column + 1) % 256;
  }
}

void printer_send(Channel& channel, std::uint8_t byte) {
  if (const int error = channel.device.send(byte); error != 0) {
    channel.device_failed = true;
    raise_error(printer_error(error), op::kChannelOutput);
  }
}

// Every CR reaches the printer with its LF.
void printer_carriage_return(Channel& channel, int& column) {
  printer_send(channel, kCarriageReturn);
  column = 0;
  printer_send(channel, kLineFeed);
}

void printer_put(Channel& channel, std::uint8_t byte) {
  int& column = table().printer_columns[static_cast<size_t>(channel.printer - 1)];
  if (byte == kCarriageReturn) return printer_carriage_return(channel, column);
  printer_send(channel, byte);
  if (byte >= 32) {
    // The 81st character begins the next printed line.
    if (++column >= channel.width) printer_carriage_return(channel, column);
  } else if (byte == kBackspace && column > 0) {
    --column;
  }
}

// Closes one channel already taken out of the table; returns the error number, 0 for none.
int close_channel(Channel& channel) {
  int error = 0;
  switch (channel.target) {
    case TargetKind::disk_file:
      if (channel.mode == ChannelMode::output) error = write_buffer(channel);
      if (const int closing = channel.file.close(); error == 0) error = closing;
      return error == 0 ? 0 : disk_transfer_error(error);
    case TargetKind::printer:
      error = channel.device.close();
      if (!channel.device.complaint().empty()) {
        table().complaints[static_cast<size_t>(channel.printer - 1)] = channel.device.complaint();
      }
      return error == 0 || channel.device_failed ? 0 : printer_error(error);
    case TargetKind::console:
    case TargetKind::keyboard:
      return 0;
  }
  return 0;
}

}  // namespace

void open_channel(const Text& name, ChannelMode mode, int number) {
  if (name.empty()) raise_error(kBadFileNameOrNumber, op::kOpen);
  const std::optional<Device> device = device_word(name.bytes());
  std::optional<FileName> file_name;
  if (!device) file_name = normalise_file_name(name);
  if (number < 1 || number > kMaxChannel) raise_error(kBadFileNameOrNumber, op::kOpen);
  if (open_slot(number)) raise_error(kFileAlreadyOpen, op::kOpen);

  const int charge = kChannelRecordCost + (device ? 0 : kChannelBufferSize);
  auto channel = std::make_unique<Channel>(number, charge);
  channel->mode = mode;
  if (mode == ChannelMode::input) {
    table().last_input_file.reset();
    table().last_input_path.clear();
  }
  if (device) {
    open_device(*channel, *device, mode);
  } else {
    open_disk_file(*channel, *file_name, mode);
  }
  open_slot(number) = std::move(channel);
}

void close_all_channels() {
  int first_error = 0;
  for (int number = 1; number <= kMaxChannel; ++number) {
    if (!open_slot(number)) continue;
    const std::unique_ptr<Channel> channel = take_channel(number);
    const int error = close_channel(*channel);
    if (first_error == 0) first_error = error;
  }
  if (first_error != 0) raise_error(first_error, op::kClose);
}

PrintTarget& channel_target(int number) {
  Channel& channel = output_channel(number);
  if (channel.target == TargetKind::console) return console_target();
  return table().print_targets[static_cast<size_t>(number)];
}

void channel_put_byte(int number, std::uint8_t byte) {
  Channel& channel = output_channel(number);
  switch (channel.target) {
    case TargetKind::disk_file:
      return disk_put(channel, byte);
    case TargetKind::printer:
      return printer_put(channel, byte);
    case TargetKind::console:
      return console_target().put_byte(byte);
    case TargetKind::keyboard:
      return;
  }
}

void channel_end_line(int number) {
  Channel& channel = output_channel(number);
  switch (channel.target) {
    case TargetKind::disk_file:
      disk_put(channel, kCarriageReturn);
      return disk_put(channel, kLineFeed);
    case TargetKind::printer:
      return printer_put(channel, kCarriageReturn);
    case TargetKind::console:
      return console_target().end_line();
    case TargetKind::keyboard:
      return;
  }
}

int channel_column(int number) {
  Channel& channel = output_channel(number);
  switch (channel.target) {
    case TargetKind::printer:
      return table().printer_columns[static_cast<size_t>(channel.printer - 1)];
    case TargetKind::console:
      return console_target().column();
    case TargetKind::disk_file:
    case TargetKind::keyboard:
      return channel.column;
  }
  return channel.column;
}

int channel_width(int number) {
  Channel& channel = output_channel(number);
  return channel.target == TargetKind::console ? console_target().width() : channel.width;
}

ChannelBuffer& channel_input_buffer(int number, int error_for_output) {
  Channel& channel = open_channel_at(number, op::kChannelInput);
  if (channel.mode != ChannelMode::input) raise_error(error_for_output, op::kChannelInput);
  // Lines are not read from the keyboard through a channel.
  if (channel.target == TargetKind::keyboard) raise_error(kIllegalFunctionCall, op::kChannelInput);
  return channel.buffer;
}

bool refill_channel_buffer(int number) {
  Channel& channel = open_channel_at(number, op::kChannelInput);
  // A read that waits (a FIFO nobody writes yet) is a wait like any other: the screen is shown
  // first, so that what the program is doing can be seen meanwhile.
  if (channel.file.read_would_wait()) present_console();
  size_t got = 0;
  if (const int error =
          channel.file.read_some(channel.buffer.bytes.data(), kChannelBufferSize, got);
      error != 0) {
    raise_error(
        first_known({look_up(kDeviceConditions, error), io_error(error)}, kPathFileAccessError),
        op::kChannelInput);
  }
  channel.buffer.fill = static_cast<int>(got);
  channel.buffer.position = 0;
  return got > 0;
}

void start_channels() {
  table().printer_columns = {};
  add_end_action([] { close_all_channels(); });
}

void reset_channels() {
  try {
    close_all_channels();
  } catch (...) {  // a channel that failed to close is closed all the same: the error is dropped
  }
  ChannelTable& t = table();
  t.printer_columns = {};
  t.last_input_file.reset();
  t.last_input_path.clear();
  t.output_files.clear();
  t.complaints = {};
}

std::optional<FileIdentity> last_input_file() {
  return table().last_input_file;
}

std::string last_input_path() {
  return table().last_input_path;
}

bool opened_for_output(const FileIdentity& file) {
  return std::ranges::find(table().output_files, file) != table().output_files.end();
}

std::vector<std::string> printer_complaints() {
  std::vector<std::string> lines;
  for (const auto& complaint : table().complaints) {
    lines.insert(lines.end(), complaint.begin(), complaint.end());
  }
  return lines;
}

}  // namespace duelsort
