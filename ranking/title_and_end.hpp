// The first and the last screen of a run: the title box and the end screen.
#pragma once

namespace duelsort {

// Clears the screen and draws the title box on rows 2 to 12.
void show_title_box();

// The end screen ("DUELSORT" on row 12) and the normal end.
[[noreturn]] void finish_program();

}  // namespace duelsort
