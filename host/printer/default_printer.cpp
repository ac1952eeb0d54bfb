/*
 * Looks at the file system afresh on each call and keeps no state: the search path is walked only
 * when neither device path exists, and nothing is opened or run here.
 */
#include "host/printer/default_printer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace duelsort {
namespace {

constexpr std::string_view kSpooler = "lp";

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_executable_file(const std::string& path) {
  struct stat st {};
  // A directory that may be searched passes X_OK too, so only regular files count.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string system_default_path() {
  const size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/usr/bin:/bin";
  std::string path(size, '\0');
  ::confstr(_CS_PATH, path.data(), size);
  // confstr counts the terminating null in its size, which the string must not keep.
  path.resize(size - 1);
  return path;
}

}  // namespace

std::string find_on_path(std::string_view command, const char* search_path) {
  const std::string path = search_path ? search_path : system_default_path();
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(path.find(':', start), path.size());
    // An empty entry is the current directory, as the shell reads it.
    const std::string directory = end > start ? path.substr(start, end - start) : ".";
    std::string candidate = directory + "/" + std::string(command);
    if (is_executable_file(candidate)) return candidate;
    // Tested after the lookup, so the empty entry ending "/bin:" is still tried, as ".".
    if (end == path.size()) return {};
    start = end + 1;
  }
}

DefaultPrinter default_printer(int n, const std::string& device_directory,
                               const char* search_path) {
  // Units count from 0: printer 1 is lp0.
  const std::string unit = "lp" + std::to_string(n - 1);
  for (const char* folder : {"/", "/usb/"}) {
    std::string device = device_directory;
    device.append(folder).append(unit);
    // Existing is enough: if opening it fails later, lp is not tried instead.
    if (exists(device)) return {DefaultPrinter::Kind::device, device};
  }
  if (!find_on_path(kSpooler, search_path).empty()) {
    return {DefaultPrinter::Kind::command, std::string(kSpooler)};
  }
  return {};
}

DefaultPrinter default_printer(int n) {
  return default_printer(n, "/dev", std::getenv("PATH"));
}

}  // namespace duelsort
