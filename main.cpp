// The entry point: takes the terminal over, runs the program on it, and gives the terminal back
// on every way out.
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "host/error_lines.hpp"
#include "host/journal_file.hpp"
#include "host/signals.hpp"
#include "host/terminal_session.hpp"
#include "ranking/driver.hpp"
#include "services/answer_journal.hpp"
#include "services/channels.hpp"
#include "services/command_tail.hpp"
#include "services/console_session.hpp"
#include "services/program_lifetime.hpp"

namespace duelsort {
namespace {

// On every way out the session unwires the console and the terminal is given back as it was
// found; a crash gives it back through the emergency path of the signal handlers.
int run(int argc, char** argv) {
  TerminalSession terminal;          // raw keys, the screen as it stands, the signals wired
  ConsoleSession session(terminal);  // the console shown on it, its keys, the program's ends
  try {
    start_command_tail(std::vector<std::string>(argv + 1, argv + argc));
    start_channels();
    start_answer_journal(journal_place());
    run_program();
    return EXIT_SUCCESS;
  } catch (const ProgramExit& exit) {
    // Every planned end: the last key, Ctrl-Break, a fatal run-time error, a terminating signal,
    // a terminal that went away. Its end actions have run.
    return exit.status;
  } catch (const std::exception& failure) {
    // A fault of the program itself: the terminal first, so that the message is seen.
    session.restore_console();
    write_error_line(std::string("duelsort: internal error: ") + failure.what());
    return EXIT_FAILURE;
  }
}

}  // namespace
}  // namespace duelsort

int main(int argc, char** argv) {
  const int status = duelsort::run(argc, argv);
  // A failing print command and the journal's trouble never touched the screen; they are told
  // once the terminal is back.
  for (const std::string& line : duelsort::printer_complaints()) {
    duelsort::write_error_line(line);
  }
  if (const std::string problem = duelsort::answer_journal_problem(); !problem.empty()) {
    duelsort::write_error_line(problem);
  }
  // A terminating signal ends through the normal end, then with its own default action.
  duelsort::reraise_terminating_signal();
  return status;
}
