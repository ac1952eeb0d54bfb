// What stands behind a printer device word when nothing is set for it: the first that exists of
// the parallel-port device, the USB printer device and the print spooler's lp command.
#pragma once

#include <string>
#include <string_view>

namespace duelsort {

struct DefaultPrinter {
  enum class Kind { none, device, command };
  Kind kind = Kind::none;
  std::string target;  // the device's path, or the command for /bin/sh -c
};

// The full path of the executable `command` that sh would find on `search_path` (a PATH value;
// null means the system's default path), or "".
std::string find_on_path(std::string_view command, const char* search_path);

// Printer n (1 to 3): `device_directory`/lp(n-1), then `device_directory`/usb/lp(n-1), then lp on
// `search_path`, the user's default destination.
DefaultPrinter default_printer(int n, const std::string& device_directory, const char* search_path);
// The same on this machine: /dev and $PATH.
DefaultPrinter default_printer(int n);

}  // namespace duelsort
