// The list-file reader on arbitrary bytes: it must agree with a plain model of the line rules
// and leave nothing behind in the text store.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "list_file_fixture.hpp"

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::make_list_file("/tmp/lrXXXXXX");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 16384) return 0;  // longer lines only test the store's limit
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  fuzzing::read_list_file(bytes, [&](const Text& line) { lines.emplace_back(line.bytes()); });
  if (lines != model_lines(bytes)) abort();
  return 0;
}
