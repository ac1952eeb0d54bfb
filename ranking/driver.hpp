// The program's control flow from the title box to the end screen.
#pragma once

namespace duelsort {

// The whole run: arms the error trap, then list prompt, choices, sort and the output menu.
void run_program();

}  // namespace duelsort
