// The end for a terminating signal: the end actions run and the console is given back, and a
// failure in them holds nothing up: no fatal message, no key wait.
#include <gtest/gtest.h>

#include <string>

#include "fake_hosts.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

TEST(EndBySignal, AFailingEndActionIsPassedOverAndTheEndGoesOn) {
  RecordingHost host;
  host.console = true;
  start_program(host);
  arm_error_trap([] {});
  std::string ran;
  add_end_action([&] {
    ran += "first ";
    raise_error(kDiskFull);  // a report that could not be written out
  });
  add_end_action([&] { ran += "second"; });
  EXPECT_THROW(end_by_signal(), ProgramExit);
  EXPECT_EQ(ran, "first second");
  EXPECT_EQ(host.out, "") << "nothing is reported";
  EXPECT_EQ(host.key_waits, 0);
  EXPECT_EQ(host.restores, 1);

  // The same failure at a normal end takes the fatal path, as before.
  start_program(host);
  arm_error_trap([] {});
  add_end_action([] { raise_error(kDiskFull); });
  EXPECT_THROW(end_program(), ProgramExit);
  EXPECT_NE(host.out.find("Disk full in line 0"), std::string::npos) << host.out;
  EXPECT_EQ(host.key_waits, 1);
}

}  // namespace
}  // namespace duelsort
