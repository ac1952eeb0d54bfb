// Terminal keys to PC key presses: the scan code of every named key by modifier, and Ctrl and
// Alt with a character key, as the PC keyboard gives them.
#pragma once

#include <cstdint>

#include "host/keys/keys.hpp"
#include "host/terminal/term_input.hpp"

namespace duelsort {

// The PC key for a terminal key with its modifiers (the BIOS lets Alt win over Ctrl over Shift).
KeyPress pc_key(TermInput input);

// A byte typed on a terminal outside any sequence: 0x7F and 0x08 are Backspace, 0 is Ctrl-2.
KeyPress terminal_byte_key(std::uint8_t byte);

}  // namespace duelsort
