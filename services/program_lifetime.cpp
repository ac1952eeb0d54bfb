/*
 * Carries every end of the program through one sequence: the end is marked as begun, the queued
 * end actions run, the host restores the console, and ProgramExit unwinds to the entry point. The
 * queue, the host and the flags live in one shared Lifetime value that start_ends resets. The flag
 * goes up before the actions run, so an error raised inside one no longer reaches the trap.
 */
#include "services/program_lifetime.hpp"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace duelsort {
namespace {

struct Lifetime {
  std::vector<std::function<void()>> end_actions;
  LifetimeHost* host = nullptr;
  bool ending = false;
  bool passing_failures_over = false;  // ending by a signal
};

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
  void restore_console() override {}
};

// Each action runs once even when an end starts again from inside one of them.
void run_end_actions() {
  auto& actions = lifetime().end_actions;
  while (!actions.empty()) {
    // Taken off the queue before it runs, so an end started inside it carries on with the actions
    // still waiting.
    auto action = std::move(actions.front());
    actions.erase(actions.begin());
    // PassedOver stops one action and the loop goes on; a ProgramExit from a nested end passes
    // through.
    try {
      action();
    } catch (const PassedOver&) {
    }
  }
}

[[noreturn]] void finish(int status) {
  lifetime_host().restore_console();
  throw ProgramExit{status};
}

std::string hex4(std::uint16_t value) {
  // Four hex digits and the terminator: 0x54 gives "0054".
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", value);
  return digits;
}

[[noreturn]] void end_with_error_pending() {
  lifetime().ending = true;
  run_end_actions();
  LifetimeHost& h = lifetime_host();
  // Without a terminal on both streams there is no prompt, so a redirected run never waits for a
  // key.
  if (h.streams_are_console()) {
    h.write_message_line_end();
    h.write_message("Hit any key to return to system");
    h.short_wait();
    // Keys typed earlier would otherwise answer the prompt at once.
    h.discard_typed_keys();
    h.wait_for_key_press();
    h.write_message_line_end();
  }
  finish(0);
}

}  // namespace

void end_with_fatal_error(std::string_view text, int line, std::uint16_t operation,
                          std::uint16_t routine) {
  std::string message(text.empty() ? "Unprintable error" : text);
  message += " in line " + std::to_string(line) + " of module DUELSORT at address " +
             hex4(operation) + ":" + hex4(routine);
  LifetimeHost& h = lifetime_host();
  h.write_message_line_end();
  h.write_message(message);
  h.write_message_line_end();
  end_with_error_pending();
}

void tell_end_line(std::string_view line) {
  lifetime_host().tell_end_line(line);
}

LifetimeHost& quiet_lifetime_host() {
  static QuietHost quiet;
  return quiet;
}

LifetimeHost& lifetime_host() {
  return lifetime().host ? *lifetime().host : quiet_lifetime_host();
}

bool program_ending() {
  return lifetime().ending;
}

bool ending_by_signal() {
  return lifetime().passing_failures_over;
}

void start_ends(LifetimeHost& h) {
  Lifetime& l = lifetime();
  // Actions left from an earlier run are dropped without being run.
  l.end_actions.clear();
  l.host = &h;
  l.ending = false;
  l.passing_failures_over = false;
}

void add_end_action(std::function<void()> action) {
  lifetime().end_actions.push_back(std::move(action));
}

void end_program() {
  lifetime().ending = true;
  run_end_actions();
  finish(0);
}

void end_by_signal() {
  Lifetime& l = lifetime();
  l.ending = true;
  l.passing_failures_over = true;
  run_end_actions();
  finish(0);
}

void break_program() {
  LifetimeHost& h = lifetime_host();
  h.discard_typed_keys();
  h.write_message("*Break*");
  end_with_error_pending();
}

}  // namespace duelsort
