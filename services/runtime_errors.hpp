// Numbered run-time errors, error sites and the one error trap; an error with no trap to go to
// ends the program by the fatal path of services/program_lifetime.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "services/program_lifetime.hpp"

namespace duelsort {

// Error numbers the services raise.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kNoResume = 19;
inline constexpr int kResumeWithoutError = 20;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kNoCaseMatched = 39;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

// The fixed text of an error number; "" when the number has none.
std::string_view error_text(int number);

// Codes of the failing operations: the first group of the fatal message's address.
namespace op {
inline constexpr std::uint16_t kRaise = 0x0010;
inline constexpr std::uint16_t kResume = 0x0012;
inline constexpr std::uint16_t kRound = 0x0014;
inline constexpr std::uint16_t kTextStore = 0x0020;
inline constexpr std::uint16_t kConcat = 0x0022;
inline constexpr std::uint16_t kSetCursor = 0x0030;
inline constexpr std::uint16_t kSetColours = 0x0032;
inline constexpr std::uint16_t kTextBuilder = 0x0034;
inline constexpr std::uint16_t kPrint = 0x0036;
inline constexpr std::uint16_t kPollKey = 0x0040;
inline constexpr std::uint16_t kLineInput = 0x0042;
inline constexpr std::uint16_t kOpen = 0x0050;
inline constexpr std::uint16_t kClose = 0x0052;
inline constexpr std::uint16_t kChannelOutput = 0x0054;
inline constexpr std::uint16_t kChannelInput = 0x0056;
inline constexpr std::uint16_t kEndTest = 0x0058;
}  // namespace op

// Error sites: where in the run an error was raised, as the trap tells the cases apart. A site
// holds from the statement that sets it until another one is set.
inline constexpr int kSiteStart = 0;         // the title box and the list prompt
inline constexpr int kSiteListFile = 1;      // from the list file on: choices, sort, output menu
inline constexpr int kSiteFirstPrinter = 5;  // opening the first printer
// Opening the second printer, the printed report on either one, the screen listing, the
// question for another output and the end screen.
inline constexpr int kSiteReportAndEnd = 10;
inline constexpr int kSiteLocalRoutine = 10;  // every statement of a local routine and the handler
// The local routines follow the last label, so they report its site; the trap relies on it: a
// printer fault in the page header (a local routine) goes back to the output menu as one in the
// report's own lines does.
static_assert(kSiteLocalRoutine == kSiteReportAndEnd,
              "the local routines report the site of the last label");

// Sets the error site of the statements that follow, until label() sets another. The caller's
// site comes back when the scope ends, so a routine reports its own site whatever called it.
// `routine` is the second group of the fatal message's address.
class SiteScope {
 public:
  SiteScope(int site, std::uint16_t routine);
  ~SiteScope();
  SiteScope(const SiteScope&) = delete;
  SiteScope& operator=(const SiteScope&) = delete;

  void label(int site);  // a label further down the same routine

 private:
  int saved_site_;
  std::uint16_t saved_routine_;
};

// A local routine (the title box, the page header, a key wait, the pause, the error handler):
// all its statements report site 10, whoever called it.
struct LocalRoutine : SiteScope {
  explicit LocalRoutine(std::uint16_t routine) : SiteScope(kSiteLocalRoutine, routine) {}
};

enum class ResumePoint { list_prompt, output_menu };

struct ErrorState {
  int error_number = 0;
  int error_site = 0;
  std::function<void()> trap_handler;
  bool handler_active = false;
  // Where the error was raised: the failing operation and the routine it was in, the two groups
  // of the fatal message's address.
  std::uint16_t operation = 0;
  std::uint16_t routine = 0;
};

const ErrorState& error_state();  // a test hook: the program asks error_number() and error_site()

// Unwinds a failed statement to the trap; never escapes run_with_error_trap.
struct RaisedError {
  int number;
};
// Unwinds the handler to the point it resumes at.
struct ResumeRequest {
  ResumePoint point;
};
void arm_error_trap(std::function<void()> handler);
// To the armed trap; with no trap, from inside the handler or once an end has begun, the fatal
// path (after a signal, the end action it came from is passed over instead).
[[noreturn]] void raise_error(int number, std::uint16_t operation = op::kRaise);
int error_number();
int error_site();
[[noreturn]] void resume_at(ResumePoint point);

// Runs the main flow from `first`; every error raised in it goes to the armed handler, and a
// resume starts the flow again at the point the handler named.
void run_with_error_trap(ResumePoint first, const std::function<void(ResumePoint)>& flow);

// Start-up: the error state cleared, no trap, no end actions, `host` used by every end.
void start_program(LifetimeHost& host);

}  // namespace duelsort
