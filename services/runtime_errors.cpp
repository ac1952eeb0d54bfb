/*
 * Records each run-time error and decides where control goes next. raise_error() stores the
 * number, site, operation and routine, then throws to the trap or takes the fatal path, which
 * prints the message and ends the program. run_with_error_trap() catches the thrown error and
 * calls the armed handler, which leaves through resume_at() so that the flow starts again at the
 * chosen point. All of this shares one static state, which SiteScope keeps up to date with the
 * running routine's site.
 */
#include "services/runtime_errors.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "services/program_lifetime.hpp"

namespace duelsort {
namespace {

struct ErrorTextRow {
  int number;
  std::string_view text;
};

// A number without a row here, such as kNoResume, is reported as "Unprintable error".
constexpr std::array<ErrorTextRow, 22> kErrorTexts{{
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kSubscriptOutOfRange, "Subscript out of range"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
    {kOutOfPaper, "Out of paper"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kInputPastEnd, "Input past end of file"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
}};

struct Errors {
  ErrorState errors;
  int current_site = kSiteStart;
  std::uint16_t current_routine = 0;
};

Errors& lifetime() {
  static Errors state;
  return state;
}

std::string hex4(std::uint16_t value) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", value);
  return digits;
}

[[noreturn]] void fatal_error_path() {
  const ErrorState& e = lifetime().errors;
  std::string_view text = error_text(e.error_number);
  std::string message(text.empty() ? "Unprintable error" : text);
  message += " in line " + std::to_string(e.error_site) + " of module DUELSORT at address " +
             hex4(e.operation) + ":" + hex4(e.statement);
  LifetimeHost& h = lifetime_host();
  h.write_message_line_end();
  h.write_message(message);
  h.write_message_line_end();
  end_with_error_pending();
}

}  // namespace

std::string_view error_text(int number) {
  for (const auto& row : kErrorTexts) {
    if (row.number == number) return row.text;
  }
  return {};
}

SiteScope::SiteScope(int site, std::uint16_t routine)
    : saved_site_(lifetime().current_site), saved_routine_(lifetime().current_routine) {
  lifetime().current_site = site;
  lifetime().current_routine = routine;
}

SiteScope::~SiteScope() {
  // This also runs while an exception unwinds, so by the time the trap catches an error the
  // current site is the outer one again. That is why raise_error() copies the site into the error
  // state before it throws.
  lifetime().current_site = saved_site_;
  lifetime().current_routine = saved_routine_;
}

void SiteScope::label(int site) {
  lifetime().current_site = site;
}

const ErrorState& error_state() {
  return lifetime().errors;
}

void reset_error_state() {
  Errors& l = lifetime();
  l.errors = ErrorState{};
  l.current_site = kSiteStart;
  l.current_routine = 0;
}

void stop_error_delivery(bool clear_number) {
  ErrorState& e = lifetime().errors;
  if (clear_number) e.error_number = 0;
  // Posing as a running handler is what keeps later errors from the trap: raise_error() then takes
  // the fatal path.
  e.handler_active = true;
}

void arm_error_trap(std::function<void()> handler) {
  lifetime().errors.trap_handler = std::move(handler);
}

void raise_error(int number, std::uint16_t operation) {
  Errors& l = lifetime();
  // Numbers outside 1 to 255 are reported as error 5.
  if (number <= 0 || number > 255) number = kIllegalFunctionCall;
  l.errors.error_number = number;
  l.errors.error_site = l.current_site;
  l.errors.operation = operation;
  l.errors.statement = l.current_routine;
  if (ending_by_signal()) throw PassedOver{};
  // An error inside the handler is fatal too; throwing it to the trap again could loop without
  // end.
  if (!l.errors.trap_handler || l.errors.handler_active) fatal_error_path();
  throw RaisedError{number};
}

int error_number() {
  return lifetime().errors.error_number;
}
int error_site() {
  return lifetime().errors.error_site;
}

void resume_at(ResumePoint point) {
  ErrorState& e = lifetime().errors;
  if (!e.handler_active) raise_error(kResumeWithoutError, op::kResume);
  e.error_number = 0;
  // Arms the trap again for the restarted flow. The handler itself stays set, and error_site()
  // keeps its last value.
  e.handler_active = false;
  throw ResumeRequest{point};
}

void run_with_error_trap(ResumePoint first, const std::function<void(ResumePoint)>& flow) {
  ResumePoint point = first;
  for (;;) {
    try {
      flow(point);
      return;
    } catch (const RaisedError&) {
      // Delivered: the failed statement and every routine it was in are abandoned.
      ErrorState& e = lifetime().errors;
      e.handler_active = true;
      try {
        const SiteScope handler_site(kSiteLocalRoutine, lifetime().current_routine);
        e.trap_handler();
        // handler_active is still true here, so this error is fatal and is not delivered to the
        // same handler.
        raise_error(kNoResume, op::kResume);  // a handler that falls off its end
      } catch (const ResumeRequest& resume) {
        // The next turn of the loop restarts the flow here, after the handler has unwound, so
        // repeated errors do not deepen the stack.
        point = resume.point;
      }
    }
  }
}

}  // namespace duelsort
