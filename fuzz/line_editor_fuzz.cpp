// The line input on arbitrary key presses: it ends only by Enter (a line of at most 255
// characters), by Break, or by error 62 at the end of the keys; the console cursor stays on
// the screen.
#include <cstdint>
#include <cstdlib>

#include "scripted_keys.hpp"
#include "services/console.hpp"
#include "services/keyboard.hpp"
#include "services/line_editor.hpp"
#include "services/program_lifetime.hpp"
#include "services/runtime_errors.hpp"

namespace {

using namespace duelsort;

// Each pair of bytes is one press: the kind (with a pause in the typing now and then) and
// the code.
void script(ScriptedKeys& keys, const std::uint8_t* data, size_t size) {
  for (size_t i = 0; i + 1 < size; i += 2) {
    const std::uint8_t kind = data[i] & 3, code = data[i + 1];
    if (data[i] & 4) keys.gap();
    switch (kind) {
      case 0:
      case 1:
        keys.press(KeyPress::character(code));
        break;
      case 2:
        keys.press(KeyPress::extended(code == 0 ? 1 : code));
        break;
      default:
        keys.press((code & 1) ? KeyPress::other() : KeyPress::ctrl_break());
    }
  }
  keys.end_input();
}

void check_console() {
  const ConsoleState& s = console();
  if (s.row < 1 || s.row > kScreenRows || s.column < 1 || s.column > kScreenColumns + 1) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  arm_error_trap([] {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 2) return 0;
  reset_console();
  // The first two bytes place the prompt's end anywhere in the text window.
  set_cursor(1 + data[0] % kWindowRows, 1 + data[1] % kScreenColumns);
  ScriptedKeys keys;
  script(keys, data + 2, size - 2);
  attach_key_source(&keys, true);
  try {
    while (true) {
      const Text line = read_console_line();
      if (line.length() > kMaxLineLength) std::abort();
      check_console();
    }
  } catch (const RaisedError& e) {
    if (e.number != kInputPastEnd) std::abort();
  } catch (const ProgramExit&) {
    // Break
  }
  check_console();
  attach_key_source(nullptr, true);
  if (console().key_line_on) show_key_line(false);
  return 0;
}
