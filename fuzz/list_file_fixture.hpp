// What the list-reader fuzz targets share: the list file each input is written to, and the
// reading of it on channel 1, where any error raised or text left in the store is a fault.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "services/channels.hpp"
#include "services/line_reading.hpp"
#include "services/runtime_errors.hpp"
#include "services/text.hpp"

namespace duelsort::fuzzing {

// The list file, in a directory whose name keeps to eight characters.
inline std::string& list_file() {
  static std::string path;
  return path;
}

// Makes the file's directory from `pattern` ("/tmp/xxXXXXXX"), removed with it at exit.
inline void make_list_file(std::string pattern) {
  if (mkdtemp(pattern.data()) == nullptr) abort();
  list_file() = pattern + "/IN.BIN";
  std::atexit([] {
    unlink(list_file().c_str());
    rmdir(list_file().substr(0, list_file().rfind('/')).c_str());
  });
  arm_error_trap([] {});
}

// Writes `bytes` as the list file, then gives `each` every line read from it.
template <class Each>
void read_list_file(std::string_view bytes, Each each) {
  {
    std::ofstream out(list_file(), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  const int store_before = text_store().used();
  try {
    open_channel(Text(list_file()), ChannelMode::input, 1);
    while (!channel_at_end(1)) each(read_channel_line(1));
    close_all_channels();
  } catch (const RaisedError& raised) {
    std::fprintf(stderr, "unexpected error %d\n", raised.number);
    abort();
  }
  if (text_store().used() != store_before) abort();
}

}  // namespace duelsort::fuzzing
