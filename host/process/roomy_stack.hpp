// Library code with large stack frames, run where the program's own stack limit cannot hurt it.
#pragma once

#include <functional>

namespace duelsort {

// Runs `work` to its end on a thread of its own with a stack of a fixed, ample size, whatever
// stack limit the shell gave the program (libtinfo reads a whole terminfo entry into buffers on
// its stack, more than `ulimit -s 64` leaves). The signals stay with the calling thread, which
// waits; an exception from `work` is thrown again here. Where no thread can be made, `work` runs
// on the caller's stack.
void run_on_roomy_stack(const std::function<void()>& work);

}  // namespace duelsort
