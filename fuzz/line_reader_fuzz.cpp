// The list-file reader on arbitrary bytes: it must agree with a plain model of the line rules
// and leave nothing behind in the text store.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "services/channels.hpp"
#include "services/line_reading.hpp"
#include "services/runtime_errors.hpp"
#include "services/text.hpp"

namespace {

using namespace duelsort;

// CR LF and a lone CR end a line; LF runs join the line with a CR right after them; NUL is
// dropped; Ctrl-Z or the end of the bytes ends the data.
std::vector<std::string> model_lines(std::string data) {
  data = data.substr(0, data.find('\x1a'));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < data.size()) {
    std::string line;
    while (at < data.size()) {
      const char b = data[at++];
      if (b == '\r') {
        if (at < data.size() && data[at] == '\n') ++at;
        break;
      }
      if (b == '\n') {
        line += b;
        while (at < data.size() && data[at] == '\n') line += data[at++];
        if (at < data.size() && data[at] == '\r') line += data[at++];
      } else if (b != '\0') {
        line += b;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

std::string g_file;  // the list file, in a directory whose name keeps to eight characters

void remove_list_file() {
  unlink(g_file.c_str());
  rmdir(g_file.substr(0, g_file.rfind('/')).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char directory[] = "/tmp/lrXXXXXX";
  if (mkdtemp(directory) == nullptr) abort();
  g_file = std::string(directory) + "/IN.BIN";
  std::atexit(remove_list_file);
  arm_error_trap([] {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 16384) return 0;  // longer lines only test the store's limit
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  const int store_before = text_store().used();
  std::vector<std::string> lines;
  try {
    open_channel(Text(g_file), ChannelMode::input, 1);
    while (!channel_at_end(1)) lines.emplace_back(read_channel_line(1).bytes());
    if (!channel_at_end(1)) abort();
    close_all_channels();
  } catch (const RaisedError& raised) {
    std::fprintf(stderr, "unexpected error %d\n", raised.number);
    abort();
  }
  if (lines != model_lines(bytes)) abort();
  if (text_store().used() != store_before) abort();
  return 0;
}
