// The program's control flow from the title box to the end screen.
#pragma once

namespace duelsort {

// The whole run: arms the error trap, then list prompt, choices, sort and the output menu.
void run_program();

// Clears the screen and draws the title box on rows 2 to 12.
void show_title_box();

// The end screen ("DUELSORT" on row 12) and the normal end.
[[noreturn]] void finish_program();

}  // namespace duelsort
