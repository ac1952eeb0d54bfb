// The printer chosen when nothing is set: devices in a stand-in device directory, lp on PATH.
#include "host/printer/default_printer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "channel_test_support.hpp"

namespace duelsort {
namespace {

using duelsort::testing::ScratchDirectory;
using duelsort::testing::write_file;

// The execute bits are what make the file count as a command: the search passes over a plain file
// of the same name.
void make_executable(const std::filesystem::path& path) {
  write_file(path, "#!/bin/sh\n");
  ::chmod(path.c_str(), 0755);
}

TEST(DefaultPrinter, TheFirstThatExistsOfDeviceUsbDeviceAndSpooler) {
  ScratchDirectory scratch;
  const std::string dev = (scratch / "dev").string();
  std::filesystem::create_directories(scratch / "dev/usb");
  std::filesystem::create_directories(scratch / "bin");
  const std::string bin = (scratch / "bin").string();
  // This directory is never created, so a search path made of it finds nothing.
  const std::string empty_path = (scratch / "nothing").string();
  using Kind = DefaultPrinter::Kind;

  // The candidates appear from the least preferred to the most preferred, so each new file must
  // displace the answer before it: nothing, then lp, then usb/lp0, then lp0. Plain files are
  // enough to stand for the devices.
  EXPECT_EQ(default_printer(1, dev, empty_path.c_str()).kind, Kind::none);
  make_executable(scratch / "bin/lp");
  EXPECT_EQ(default_printer(1, dev, bin.c_str()).kind, Kind::command);
  EXPECT_EQ(default_printer(1, dev, bin.c_str()).target, "lp");
  write_file(scratch / "dev/usb/lp0", "");
  EXPECT_EQ(default_printer(1, dev, bin.c_str()).target, dev + "/usb/lp0");
  write_file(scratch / "dev/lp0", "");
  EXPECT_EQ(default_printer(1, dev, bin.c_str()).kind, Kind::device);
  EXPECT_EQ(default_printer(1, dev, bin.c_str()).target, dev + "/lp0");
  // LPT2 looks for unit 1.
  EXPECT_EQ(default_printer(2, dev, bin.c_str()).kind, Kind::command);
  // Unit 0's files are still there and did not count for LPT2; only a file numbered one below the
  // printer changes its answer.
  write_file(scratch / "dev/usb/lp1", "");
  EXPECT_EQ(default_printer(2, dev, bin.c_str()).target, dev + "/usb/lp1");
}

TEST(DefaultPrinter, TheSpoolerIsLookedForAsTheShellWould) {
  ScratchDirectory scratch;
  std::filesystem::create_directories(scratch / "a");
  std::filesystem::create_directories(scratch / "b");
  std::filesystem::create_directories(scratch / "c/lp");  // a directory is no command
  write_file(scratch / "a/lp", "not executable");
  make_executable(scratch / "b/lp");
  const std::string a = (scratch / "a").string(), b = (scratch / "b").string(),
                    c = (scratch / "c").string();
  // The search goes on past a/lp, which is not executable, and c/lp, which is a directory, and so
  // reaches the last entry.
  EXPECT_EQ(find_on_path("lp", (a + ":" + c + ":" + b).c_str()), b + "/lp");
  EXPECT_EQ(find_on_path("lp", (a + ":" + c).c_str()), "");
  // This has to come before lp is made in the scratch directory, because an empty path means the
  // current directory and would find it.
  EXPECT_EQ(find_on_path("lp", ""), "");  // the scratch directory holds no lp
  make_executable(scratch / "lp");
  EXPECT_EQ(find_on_path("lp", (a + "::" + c).c_str()), "./lp");  // empty: the current directory
  // A colon at the end leaves an empty last entry, which counts as the current directory too.
  EXPECT_EQ(find_on_path("lp", (a + ":").c_str()), "./lp");
}

}  // namespace
}  // namespace duelsort
