/*
 * Records each raised error and leaves by an exception or by the fatal path. SiteScope keeps the
 * site and routine in force, and raise_error copies them into the error state before anything
 * unwinds. run_with_error_trap catches the RaisedError, runs the armed handler, and starts the
 * flow again at the point resume_at throws back. All of this shares one Errors value, which
 * start_program clears, so the trap has to be armed after that call.
 */
#include "services/runtime_errors.hpp"

#include <array>
#include <utility>

#include "services/program_lifetime.hpp"

namespace duelsort {
namespace {

struct ErrorTextRow {
  int number;
  std::string_view text;
};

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

// The last error, and the site and routine in force for the next one.
struct Errors {
  ErrorState state;
  int current_site = kSiteStart;
  std::uint16_t current_routine = 0;
};

Errors& errors() {
  static Errors state;
  return state;
}

[[noreturn]] void fatal_error_path() {
  const ErrorState& e = errors().state;
  end_with_fatal_error(error_text(e.error_number), e.error_site, e.operation, e.routine);
}

void reset_error_state() {
  Errors& r = errors();
  r.state = ErrorState{};
  r.current_site = kSiteStart;
  r.current_routine = 0;
}

}  // namespace

std::string_view error_text(int number) {
  for (const auto& row : kErrorTexts) {
    if (row.number == number) return row.text;
  }
  // A number without a row, such as kNoResume, gives an empty view, which the fatal message shows
  // as "Unprintable error".
  return {};
}

// The old values are saved before the body overwrites them, and the destructor puts them back
// during unwinding too, so scopes must nest.
SiteScope::SiteScope(int site, std::uint16_t routine)
    : saved_site_(errors().current_site), saved_routine_(errors().current_routine) {
  errors().current_site = site;
  errors().current_routine = routine;
}

SiteScope::~SiteScope() {
  errors().current_site = saved_site_;
  errors().current_routine = saved_routine_;
}

void SiteScope::label(int site) {
  errors().current_site = site;
}

const ErrorState& error_state() {
  return errors().state;
}

void start_program(LifetimeHost& host) {
  reset_error_state();
  start_ends(host);
}

void arm_error_trap(std::function<void()> handler) {
  errors().state.trap_handler = std::move(handler);
}

void raise_error(int number, std::uint16_t operation) {
  Errors& r = errors();
  // Numbers outside 1 to 255 are recorded as 5: both 0 and 300 become an illegal function call.
  if (number <= 0 || number > 255) number = kIllegalFunctionCall;
  r.state.error_number = number;
  r.state.error_site = r.current_site;
  r.state.operation = operation;
  r.state.routine = r.current_routine;
  // Tested before the trap and the fatal path, because the fatal path could wait for a key while a
  // signal is ending the run.
  if (ending_by_signal()) throw PassedOver{};
  // An error inside the handler is fatal, so the handler is never entered a second time for its
  // own failure.
  if (!r.state.trap_handler || r.state.handler_active || program_ending()) fatal_error_path();
  throw RaisedError{number};
}

int error_number() {
  return errors().state.error_number;
}
int error_site() {
  return errors().state.error_site;
}

void resume_at(ResumePoint point) {
  ErrorState& e = errors().state;
  if (!e.handler_active) raise_error(kResumeWithoutError, op::kResume);
  // Only the number and the active flag are cleared; the site, operation and routine stay until
  // the next error.
  e.error_number = 0;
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
      ErrorState& e = errors().state;
      e.handler_active = true;
      try {
        // The scopes inside the flow have already unwound, so this keeps the routine that was in
        // force around the flow.
        const SiteScope handler_site(kSiteLocalRoutine, errors().current_routine);
        e.trap_handler();
        // handler_active is still set here, so this error takes the fatal path instead of calling
        // the handler again.
        raise_error(kNoResume, op::kResume);  // a handler that falls off its end
      } catch (const ResumeRequest& resume) {
        point = resume.point;
      }
    }
  }
}

}  // namespace duelsort
