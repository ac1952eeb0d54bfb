// The key poll and the keyboard queue, on the terminal (or a redirected standard input, or a
// script in tests).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "host/keys/key_input.hpp"
#include "host/keys/keys.hpp"
#include "services/text.hpp"

namespace duelsort {

// "" when no key was taken; one character for a character key; 0 and the scan code for an
// extended key.
Text poll_key();

// Keys come from `source` (not owned); `is_terminal` picks the keyboard or the redirected rules.
// The keyboard starts afresh: no key ahead, no due time and no due work.
void attach_key_source(KeySource* source, bool is_terminal);

// Keys put ahead of every key waiting, as if typed before them (each byte a character key):
// the answer journal's replay. Nothing drops them but the discard of an end.
void type_ahead_keys(std::string_view characters);

// Work that falls due at a time (the answer journal's sync to the disk), registered by its
// owner; registering again replaces it. A key poll that wakes at or after the due time does it
// before it returns "", and so does the pause, so that no key loop has to remember it.
void register_due_work(std::function<void()> work);

// The registered work falls due at `when`: a key poll on a terminal that is still asleep wakes
// then, once. The earliest of several due times holds.
void wake_key_poll_at(std::chrono::steady_clock::time_point when);

// Sleeps for `step`, then does the registered work if it has fallen due: the pause's wait.
void idle_for(std::chrono::milliseconds step);

// The end with an error pending: keys typed so far are dropped, then one key press is awaited.
void discard_typed_keys();
void wait_for_key_press();

// The next key press: the journal's answers first, then one already looked at, then the
// source's, waiting up to `timeout` as KeySource::next_key does.
KeyWait take_key(KeyPress& key, std::chrono::milliseconds timeout);
// Whether a key press waits, without taking it.
bool key_waiting();

// The key text of a press; "" for keys without one (and for Ctrl-Break).
std::string key_text(KeyPress key);

}  // namespace duelsort
