// The one reset puts every piece of the services' process-wide state back as a fresh process has
// it, so that start-up and every test begin alike.
#include "services/process_state.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "channel_test_support.hpp"
#include "fake_clock.hpp"
#include "fake_hosts.hpp"
#include "scripted_keys.hpp"
#include "services/answer_journal.hpp"
#include "services/channels.hpp"
#include "services/command_tail.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/pc_clock.hpp"
#include "services/print.hpp"
#include "services/runtime_errors.hpp"

namespace duelsort {
namespace {

using testing::error_of;

// The rows of the console that are not the blank rows of a fresh one.
void describe_console(std::ostringstream& out) {
  const ConsoleState& c = console();
  out << "console: cursor " << c.row << "," << c.column << " shape " << static_cast<int>(c.cursor)
      << " colours " << c.foreground << " on " << c.background << " key line " << c.key_line_on
      << "\n";
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string text, attributes;
    bool blank = true;
    for (int col = 1; col <= kScreenColumns; ++col) {
      const Cell cell = c.cell(r, col);
      blank = blank && cell == Cell{};
      text += static_cast<char>(cell.code);
      attributes += " " + std::to_string(cell.attribute);
    }
    if (!blank) out << "row " << r << ": " << text << "\n  attributes" << attributes << "\n";
  }
}

// The printers' columns, each seen through a channel opened on /dev/null.
void describe_printers(std::ostringstream& out) {
  for (int n = 1; n <= 3; ++n) {
    const std::string variable = "DUELSORT_LPT" + std::to_string(n);
    const char* was = std::getenv(variable.c_str());
    const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
    setenv(variable.c_str(), "/dev/null", 1);
    const std::string device = "LPT" + std::to_string(n) + ":";
    int column = -1;
    const int error = error_of([&] {
      open_channel(Text(device), ChannelMode::output, 1);
      column = channel_column(1);
    });
    out << device << " error " << error << " column " << column << "\n";
    error_of([] { close_all_channels(); });
    if (saved) {
      setenv(variable.c_str(), saved->c_str(), 1);
    } else {
      unsetenv(variable.c_str());
    }
  }
}

// Everything the process-wide state shows through the services' functions. Taking it raises
// errors, opens the printers and polls a key, so it is left to the next reset.
std::string observed_state() {
  std::ostringstream out;
  describe_console(out);
  const ErrorState& e = error_state();
  out << "error " << e.error_number << " site " << e.error_site << " operation " << e.operation
      << " routine " << e.routine << " handler active " << e.handler_active << " trap "
      << static_cast<bool>(e.trap_handler) << "\n";
  out << "ends through the quiet host " << (&lifetime_host() == &quiet_lifetime_host())
      << ", an end begun " << program_ending() << ", by a signal " << ending_by_signal() << "\n";
  out << "command tail \"" << command_tail().bytes() << "\"\n";
  out << "system clock " << (&clock() == &system_clock()) << "\n";
  const AnswerJournalStatus journal = answer_journal_status();
  out << "journal on " << journal.on << " answers " << journal.answers_in_file << " syncs "
      << journal.syncs << " problem \"" << answer_journal_problem() << "\"\n";
  out << "last input file " << last_input_file().has_value() << "\n";
  out << "key waiting " << key_waiting() << "\n";

  arm_error_trap([] {});
  const int raised = error_of([] { raise_error(kOverflow); });
  out << "a raise reports " << raised << " at site " << error_site() << "\n";
  for (int n = 1; n <= 255; ++n) {
    const int error = error_of([n] { channel_column(n); });
    if (error != kBadFileNameOrNumber) out << "channel " << n << " open: " << error << "\n";
  }
  describe_printers(out);
  // A terminal's key rules poll and find nothing; the redirected ones would end the program.
  try {
    out << "a key poll gives \"" << poll_key().bytes() << "\"\n";
  } catch (const ProgramExit&) {
    out << "a key poll ends the program\n";
  }
  return out.str();
}

// The state of the process before any reset or test, taken once.
std::optional<std::string>& fresh_state() {
  static std::optional<std::string> state;
  return state;
}

struct FreshStart final : ::testing::Environment {
  void SetUp() override {
    if (!fresh_state()) fresh_state() = observed_state();
  }
};

const bool kRegistered = [] {
  ::testing::AddGlobalTestEnvironment(new FreshStart);
  return true;
}();

// Every piece listed in services/process_state.hpp is made to differ from a fresh start, then
// the reset runs inside the error handler, where the error state is at its dirtiest.
TEST(ProcessState, AResetLeavesEveryPieceAsAFreshProcessHasIt) {
  ASSERT_TRUE(fresh_state());
  testing::ScratchDirectory scratch;
  RecordingHost host;
  host.console = true;
  start_program(host);
  int end_actions_run = 0;
  add_end_action([&end_actions_run] { ++end_actions_run; });
  start_command_tail({"dirty", "tail"});
  FakeClock fake;
  set_clock(&fake);

  RecordingDisplay display;
  attach_display(&display);
  set_cursor(7, 9);
  set_colours(14, 1);
  print_text("dirty");
  show_key_line(true);
  console_show_cursor(CursorShape::block);

  ScriptedKeys keys;
  keys.type("kq");
  attach_key_source(&keys, false);
  ASSERT_TRUE(key_waiting());  // 'k' is the look-ahead now
  type_ahead_keys("AB");
  wake_key_poll_at(std::chrono::steady_clock::now() + std::chrono::hours(1));

  start_channels();
  arm_error_trap([] {});
  testing::write_file(scratch / "LIST.TXT", "apple\r\nbanana\r\n");
  setenv("DUELSORT_LPT2", (scratch / "paper").c_str(), 1);
  open_channel("list.txt", ChannelMode::input, 1);
  open_channel("out.txt", ChannelMode::output, 7);
  open_channel("LPT2:", ChannelMode::output, 200);
  for (const char c : std::string("abc")) channel_put_byte(200, static_cast<std::uint8_t>(c));
  unsetenv("DUELSORT_LPT2");
  ASSERT_TRUE(last_input_file());

  JournalPlace place;
  place.kind = JournalPlace::Kind::file;
  place.path = (scratch / "answers.jnl").string();
  start_answer_journal(place);
  const std::vector<Text> items{Text("apple"), Text("banana")};
  begin_answer_journal(items, "", [](std::string_view answers) { return answers.size(); });
  record_answer('A');
  ASSERT_TRUE(answer_journal_status().on);

  const size_t presents = display.frames.size();
  // The reset drops the handler while it runs: the handler captures nothing.
  static std::string after_reset;
  arm_error_trap([] {
    reset_process_state();
    after_reset = observed_state();
    end_program();  // through the host and the end actions the reset left, if any
  });
  EXPECT_THROW(run_with_error_trap(ResumePoint::list_prompt,
                                   [](ResumePoint) {
                                     const SiteScope site(kSiteFirstPrinter, 0x77);
                                     raise_error(kDiskFull, op::kPrint);
                                   }),
               ProgramExit);

  EXPECT_EQ(after_reset, *fresh_state());
  EXPECT_EQ(display.frames.size(), presents) << "the display stays attached";
  EXPECT_EQ(keys.waiting(), 1u) << "the key source stays attached";
  EXPECT_EQ(end_actions_run, 0);
  EXPECT_EQ(host.uses(), 0) << "the ends still go through the test's host";
}

}  // namespace
}  // namespace duelsort
