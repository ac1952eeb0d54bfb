#include "services/channels.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "host/files/files.hpp"
#include "host/printer/default_printer.hpp"
#include "host/printer/printer.hpp"
#include "host/process/platform.hpp"
#include "host/process/settings.hpp"
#include "host/text/ascii.hpp"
#include "host/text/cp437.hpp"
#include "services/console.hpp"
#include "services/file_names.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

constexpr int kMaxChannel = 255;
constexpr int kPrinterWidth = 80;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kFormFeed = 12;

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
// Each LPT word opens one of the printers the channel table keeps a column and complaints for.
static_assert(std::count_if(kDeviceWords.begin(), kDeviceWords.end(), [](const DeviceWordRow& row) {
                return row.word.starts_with("LPT");
              }) == kPrinterCount);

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
  void put_text(const Text& text) override { channel_put_text(number_, text); }

 private:
  int number_;
};

struct Channel {
  Channel(int n, int charge) : number(n), store(charge) {}

  int number;
  TargetKind target = TargetKind::disk_file;
  ChannelMode mode = ChannelMode::input;
  int width = kNoWidthLimit;
  int column = 0;   // disk files; a printer channel uses its device's column
  int printer = 0;  // 1 to 3
  // Output as Linux reads it: every byte as UTF-8 through the glyph table, an item as its own
  // bytes; for a disk file, lines ended by LF alone.
  bool utf8 = false;
  bool line_feed_lines = false;
  // The desktop printer's queue would start a blank sheet for the line end after the last form
  // feed: a line end after a form feed is held until something follows it.
  bool hold_line_end_after_form_feed = false;
  bool after_form_feed = false;
  bool line_end_held = false;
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
  // Each printer's failures since its last success, as standard error is to tell them at the end.
  std::array<PrinterFailures, kPrinterCount> complaints;
  bool linux_files = false;                                       // DUELSORT_FILES=linux
  std::vector<std::pair<std::string, std::string>> file_notices;  // each kind's first line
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
  const std::string setting = printer_setting(n);
  // The spooler chosen for want of a device and a setting is the user's desktop printer, whose
  // queue typesets text as UTF-8; a setting gets the bytes it asks for.
  const bool desktop = setting.empty() && default_printer(n).kind == DefaultPrinter::Kind::command;
  if (channel.device.open(n, setting) != 0) {
    raise_error(kDeviceUnavailable, op::kOpen);
  }
  channel.target = TargetKind::printer;
  channel.printer = n;
  channel.width = kPrinterWidth;
  channel.utf8 = table().linux_files || desktop;
  channel.hold_line_end_after_form_feed = desktop;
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
    channel.utf8 = table().linux_files;
    channel.line_feed_lines = table().linux_files;
  }
  if (error != 0) raise_error(disk_open_error(error, mode), op::kOpen);
  if (FileIdentity identity; channel.file.identity(identity) == 0) {
    if (mode == ChannelMode::input) {
      table().last_input_file = identity;
      table().last_input_path = where.path;
    } else if (!opened_for_output(identity)) {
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

void disk_store(Channel& channel, std::uint8_t byte) {
  if (channel.buffer.fill == kChannelBufferSize) {
    if (const int error = write_buffer(channel); error != 0) {
      const int number = disk_transfer_error(error);
      // A full disk closes the channel; what was written stays in the file.
      if (number == kDiskFull) take_channel(channel.number);
      raise_error(number, op::kChannelOutput);
    }
  }
  channel.buffer.bytes[static_cast<size_t>(channel.buffer.fill++)] = byte;
}

// One character on a disk file: `bytes` as they go out, `code` its code page 437 byte.
void disk_put(Channel& channel, std::string_view bytes, std::uint8_t code) {
  for (const char b : bytes) disk_store(channel, static_cast<std::uint8_t>(b));
  if (code == kCarriageReturn) {
    channel.column = 0;
  } else if (code >= 32) {
    channel.column = (channel.column + 1) % 256;
  }
}

void disk_end_line(Channel& channel) {
  if (!channel.line_feed_lines) disk_store(channel, kCarriageReturn);
  disk_store(channel, kLineFeed);
  channel.column = 0;
}

// One byte to the printer at `column`. A failure leaves the column where the printer stopped
// taking bytes: what it held of the line did not go out.
void printer_send(Channel& channel, std::uint8_t byte, int& column) {
  if (const int error = channel.device.send(byte, column); error != 0) {
    channel.device_failed = true;
    column = channel.device.untaken_column();
    raise_error(printer_error(error), op::kChannelOutput);
  }
}

// Every CR reaches the printer with its LF.
void printer_carriage_return(Channel& channel, int& column) {
  printer_send(channel, kCarriageReturn, column);
  column = 0;
  printer_send(channel, kLineFeed, column);
}

// One character on a printer: `bytes` as they go out, `code` its code page 437 byte, by which
// the columns are counted.
void printer_put(Channel& channel, std::string_view bytes, std::uint8_t code) {
  int& column = table().printer_columns[static_cast<size_t>(channel.printer - 1)];
  if (channel.line_end_held) {
    channel.line_end_held = false;
    printer_carriage_return(channel, column);
  }
  if (code == kCarriageReturn) {
    if (channel.hold_line_end_after_form_feed && channel.after_form_feed) {
      channel.after_form_feed = false;
      channel.line_end_held = true;
      column = 0;
      return;
    }
    return printer_carriage_return(channel, column);
  }
  for (const char b : bytes) printer_send(channel, static_cast<std::uint8_t>(b), column);
  channel.after_form_feed = code == kFormFeed;
  if (code >= 32) {
    // The 81st character begins the next printed line.
    if (++column >= channel.width) printer_carriage_return(channel, column);
  } else if (code == kBackspace && column > 0) {
    --column;
  }
}

// One code page 437 byte on a disk file or a printer, as UTF-8 where the channel takes it.
void put_code(Channel& channel, std::uint8_t code) {
  std::string out;
  if (channel.utf8) {
    append_code_as_utf8(out, code);
  } else {
    out += static_cast<char>(code);
  }
  if (channel.target == TargetKind::printer) return printer_put(channel, out, code);
  disk_put(channel, out, code);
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
      if (PrinterFailures& told = table().complaints[static_cast<size_t>(channel.printer - 1)];
          error == 0 && !channel.device_failed) {
        told.succeeded();
      } else {
        told.failed(channel.device.complaint());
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
    case TargetKind::printer:
      return put_code(channel, byte);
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
      return disk_end_line(channel);
    case TargetKind::printer:
      return put_code(channel, kCarriageReturn);
    case TargetKind::console:
      return console_target().end_line();
    case TargetKind::keyboard:
      return;
  }
}

void channel_put_text(int number, const Text& text) {
  Channel& channel = output_channel(number);
  const bool own =
      channel.utf8 && text.has_own_bytes() &&
      (channel.target == TargetKind::disk_file || channel.target == TargetKind::printer);
  if (!own) {
    for (const char c : text.bytes()) channel_put_byte(number, static_cast<std::uint8_t>(c));
    return;
  }
  // The item's own bytes, character by character as they were read, so that the columns count
  // the characters the screen showed.
  const std::string_view bytes = text.own_bytes();
  for (size_t at = 0; at < bytes.size();) {
    const Cp437Character character = cp437_character(bytes, at);
    const std::string_view out = bytes.substr(at, character.length);
    if (channel.target == TargetKind::printer) {
      printer_put(channel, out, character.code);
    } else {
      disk_put(channel, out, character.code);
    }
    at += character.length;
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

int fill_channel_buffer(int number, int count) {
  Channel& channel = open_channel_at(number, op::kChannelInput);
  ChannelBuffer& buffer = channel.buffer;
  std::copy(buffer.bytes.begin() + buffer.position, buffer.bytes.begin() + buffer.fill,
            buffer.bytes.begin());
  buffer.fill -= buffer.position;
  buffer.position = 0;
  count = std::min(count, kChannelBufferSize);
  while (buffer.fill < count) {
    if (channel.file.read_would_wait()) present_console();
    size_t got = 0;
    if (const int error =
            channel.file.read_some(buffer.bytes.data() + buffer.fill,
                                   static_cast<size_t>(kChannelBufferSize - buffer.fill), got);
        error != 0) {
      raise_error(
          first_known({look_up(kDeviceConditions, error), io_error(error)}, kPathFileAccessError),
          op::kChannelInput);
    }
    if (got == 0) break;
    buffer.fill += static_cast<int>(got);
  }
  return buffer.fill;
}

void start_channels() {
  table().printer_columns = {};
  table().linux_files = setting_value("DUELSORT_FILES") == "linux";
  add_end_action([] { close_all_channels(); });
}

bool linux_file_conventions() {
  return table().linux_files;
}

void set_linux_file_conventions(bool on) {
  table().linux_files = on;
}

void tell_at_end(std::string_view kind, std::string line) {
  auto& notices = table().file_notices;
  const bool told = std::any_of(notices.begin(), notices.end(),
                                [kind](const auto& notice) { return notice.first == kind; });
  if (!told) notices.emplace_back(kind, std::move(line));
}

std::vector<std::string> file_notices() {
  std::vector<std::string> lines;
  for (const auto& notice : table().file_notices) lines.push_back(notice.second);
  return lines;
}

Text linux_list_name(const Text& typed) {
  if (!table().linux_files || typed.empty() || device_word(typed.bytes())) return typed;
  std::string dos_path;
  const int dos_error = look_up_typed_name(typed.bytes(), dos_path);
  if (dos_error != kBadFileName && dos_error != kFileNotFound && dos_error != kPathNotFound) {
    return typed;
  }
  // The typed text as the UTF-8 a Linux name is written in, its case kept.
  std::string path;
  for (const char c : typed.bytes()) append_code_as_utf8(path, static_cast<std::uint8_t>(c));
  if (path.starts_with("~/")) {
    const std::string home = setting_value("HOME");
    if (!home.starts_with("/")) return typed;
    path = home + path.substr(1);
  }
  int error = 0;
  const std::string working = working_directory(error);
  if (error != 0 ||
      file_kind(path.starts_with("/") ? path : working + "/" + path, error) == FileKind::missing) {
    return typed;
  }
  // A file under the working directory is named from there, as the user would type it.
  const std::string under = working == "/" ? "/" : working + "/";
  if (path.starts_with(under)) path = path.substr(under.size());
  const std::string dos_name = dos_name_for(path, working);
  return dos_name.empty() || dos_name.size() > static_cast<size_t>(kMaxTextLength) ? typed
                                                                                   : Text(dos_name);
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
  t.linux_files = false;
  t.file_notices.clear();
}

std::optional<FileIdentity> last_input_file() {
  return table().last_input_file;
}

std::string last_input_path() {
  return table().last_input_path;
}

bool opened_for_output(const FileIdentity& file) {
  // std::find, not the ranges form, which the libc++ build's library lacks.
  const auto& files = table().output_files;
  return std::find(files.begin(), files.end(), file) != files.end();
}

std::vector<std::string> printer_complaints() {
  std::vector<std::string> lines;
  for (int n = 1; n <= kPrinterCount; ++n) {
    const std::vector<std::string> told = table().complaints[static_cast<size_t>(n - 1)].lines(n);
    lines.insert(lines.end(), told.begin(), told.end());
  }
  return lines;
}

}  // namespace duelsort
