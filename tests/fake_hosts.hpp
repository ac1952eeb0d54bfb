// What the services are wired to at run time, for unit tests: hosts that show nothing and keep
// what they were asked to do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/screen.hpp"
#include "services/console.hpp"
#include "services/program_lifetime.hpp"

namespace duelsort {

// A display that shows nothing but keeps every screen presented and counts the bells.
class RecordingDisplay final : public Display {
 public:
  void present(const ScreenState& screen) override { frames.push_back(screen); }
  void bell(const ScreenState&) override { ++bells; }

  // The cursor shape of each screen presented, in order.
  std::vector<CursorShape> shapes() const {
    std::vector<CursorShape> shapes;
    for (const ScreenState& frame : frames) shapes.push_back(frame.cursor);
    return shapes;
  }

  std::vector<ScreenState> frames;
  int bells = 0;
};

// The ends' host: it keeps their messages in `out`, a line end as "\n" (or puts them on the
// console), and counts every call.
class RecordingHost final : public LifetimeHost {
 public:
  void write_message(std::string_view bytes) override {
    ++messages;
    if (!messages_on_console) {
      out += bytes;
      return;
    }
    for (const char c : bytes) console_put_char(static_cast<std::uint8_t>(c));
  }
  void write_message_line_end() override {
    ++messages;
    if (!messages_on_console) {
      out += "\n";
      return;
    }
    console_new_line();
  }
  bool streams_are_console() override { return console; }
  void short_wait() override { ++short_waits; }
  void discard_typed_keys() override { ++discards; }
  void wait_for_key_press() override { ++key_waits; }
  void restore_console() override { ++restores; }
  int uses() const { return messages + short_waits + discards + key_waits + restores; }

  bool console = false;  // what streams_are_console() answers
  // The messages go on the console, as they do when standard output is the terminal, and not
  // into `out`.
  bool messages_on_console = false;
  std::string out;
  int messages = 0;  // write_message and write_message_line_end calls
  int short_waits = 0;
  int discards = 0;
  int key_waits = 0;
  int restores = 0;
};

}  // namespace duelsort
