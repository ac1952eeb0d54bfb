#include "services/runtime_errors.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace duelsort {
namespace {

struct ErrorTextRow {
  int number;
  std::string_view text;
};

constexpr std::array<ErrorTextRow, 22> kErrorTexts{{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {9, "Subscript out of range"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};

struct Lifetime {
  ErrorState errors;
  int current_site = kSiteStart;
  std::uint16_t current_routine = 0;
  std::vector<std::function<void()>> end_actions;
  LifetimeHost* host = nullptr;
  bool passing_failures_over = false;  // ending by a signal
};

// A failure while the program ends by a signal: it stops the end action it came from, no more.
struct PassedOver {};

Lifetime& lifetime() {
  static Lifetime state;
  return state;
}

struct QuietHost final : LifetimeHost {
  void write_message(std::string_view) override {}
  void write_message_line_end() override {}
  bool streams_are_console() override { return false; }
  void short_wait() override {}
  void discard_typed_keys() override {}
  void wait_for_key_press() override {}
  void bell() override {}
  void restore_console() override {}
};

LifetimeHost& host() {
  return lifetime().host ? *lifetime().host : quiet_lifetime_host();
}

// Each action runs once even when an end starts again from inside one of them.
void run_end_actions() {
  auto& actions = lifetime().end_actions;
  while (!actions.empty()) {
    auto action = std::move(actions.front());
    actions.erase(actions.begin());
    try {
      action();
    } catch (const PassedOver&) {
    }
  }
}

[[noreturn]] void finish(int status) {
  host().restore_console();
  throw ProgramExit{status};
}

// After a fatal error or a break the program is ending: an error from here on is not delivered.
[[noreturn]] void end_with_error_pending() {
  lifetime().errors.handler_active = true;
  run_end_actions();
  LifetimeHost& h = host();
  if (h.streams_are_console()) {
    h.write_message_line_end();
    h.write_message("Hit any key to return to system");
    h.short_wait();
    h.discard_typed_keys();
    h.wait_for_key_press();
    h.write_message_line_end();
  }
  finish(0);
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
  LifetimeHost& h = host();
  h.write_message_line_end();
  h.write_message(message);
  h.write_message_line_end();
  end_with_error_pending();
}

}  // namespace

void tell_end_line(std::string_view line) {
  host().tell_end_line(line);
}

LifetimeHost& quiet_lifetime_host() {
  static QuietHost quiet;
  return quiet;
}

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
  lifetime().current_site = saved_site_;
  lifetime().current_routine = saved_routine_;
}

void SiteScope::label(int site) {
  lifetime().current_site = site;
}

const ErrorState& error_state() {
  return lifetime().errors;
}

void start_program(LifetimeHost& h) {
  Lifetime& l = lifetime();
  l.errors = ErrorState{};
  l.current_site = kSiteStart;
  l.current_routine = 0;
  l.end_actions.clear();
  l.host = &h;
  l.passing_failures_over = false;
}

void arm_error_trap(std::function<void()> handler) {
  lifetime().errors.trap_handler = std::move(handler);
}

void raise_error(int number, std::uint16_t operation) {
  Lifetime& l = lifetime();
  if (number <= 0 || number > 255) number = kIllegalFunctionCall;
  l.errors.error_number = number;
  l.errors.error_site = l.current_site;
  l.errors.operation = operation;
  l.errors.statement = l.current_routine;
  if (l.passing_failures_over) throw PassedOver{};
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
        raise_error(kNoResume, op::kResume);  // a handler that falls off its end
      } catch (const ResumeRequest& resume) {
        point = resume.point;
      }
    }
  }
}

void add_end_action(std::function<void()> action) {
  lifetime().end_actions.push_back(std::move(action));
}

void end_program() {
  ErrorState& e = lifetime().errors;
  e.error_number = 0;
  e.handler_active = true;
  run_end_actions();
  finish(0);
}

void end_by_signal() {
  Lifetime& l = lifetime();
  l.errors.error_number = 0;
  l.errors.handler_active = true;
  l.passing_failures_over = true;
  run_end_actions();
  finish(0);
}

void break_program() {
  LifetimeHost& h = host();
  h.discard_typed_keys();
  h.write_message("*Break*");
  end_with_error_pending();
}

std::int16_t round_to_int16(float value) {
  if (!std::isfinite(value)) raise_error(kOverflow, op::kRound);
  const float rounded = std::nearbyint(value);  // the default rounding: halves to even
  if (rounded < -32768.0f || rounded > 32767.0f) raise_error(kOverflow, op::kRound);
  return static_cast<std::int16_t>(rounded);
}

float int16_to_single(std::int16_t value) {
  return static_cast<float>(value);
}

void sound_bell() {
  host().bell();
}

}  // namespace duelsort
