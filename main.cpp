// The entry point: takes the terminal over, runs the program on it, and gives the terminal back
// on every way out.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/files.hpp"
#include "host/files/journal_file.hpp"
#include "host/process/signals.hpp"
#include "host/terminal/error_lines.hpp"
#include "host/terminal/terminal_session.hpp"
#include "ranking/driver.hpp"
#include "services/answer_journal.hpp"
#include "services/channels.hpp"
#include "services/command_tail.hpp"
#include "services/console_session.hpp"
#include "services/program_lifetime.hpp"

namespace duelsort {
namespace {

constexpr std::string_view kUsage =
    "Usage: duelsort [WORD...]\n"
    "Rank a list by choosing between every pair of its items, on an 80x25 text screen.\n"
    "The list's file name is typed at the program's prompt, not given here. Any word after\n"
    "the program's name sends the printed report to the second printer, LPT2, instead of\n"
    "the first.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "A list is read as the PC wrote it (lines ended by CR LF, code page 437). For a text\n"
    "file as Linux writes it (LF lines, UTF-8), and a Linux name at the prompt:\n"
    "  DUELSORT_FILES=linux duelsort\n"
    "\n"
    "Settings: DUELSORT_FILES, DUELSORT_LPT1 to DUELSORT_LPT3 (a printer's path, or\n"
    "|command), DUELSORT_JOURNAL, DUELSORT_PAIRS, DUELSORT_PROGRESS, DUELSORT_UNDO.\n"
    "See duelsort(1).\n";

// `--help` or `--version` alone after the name is answered as every Linux command answers it,
// without touching the terminal; none of the program's own tails is that. -1: not asked.
int answer_question(int argc, char** argv) {
  if (argc != 2) return -1;
  std::string text;
  if (std::strcmp(argv[1], "--help") == 0) text = kUsage;
  if (std::strcmp(argv[1], "--version") == 0) text = "duelsort " DUELSORT_VERSION "\n";
  if (text.empty()) return -1;
  size_t written = 0;
  if (const int error = write_fully(1, text.data(), text.size(), written); error != 0) {
    write_error_line(std::string("duelsort: cannot write the answer: ") + std::strerror(error));
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

// On every way out the session unwires the console and the terminal is given back as it was
// found; a crash gives it back through the emergency path of the signal handlers.
int run(int argc, char** argv) {
  // On the heap, as the screens they hold would take much of a 64 KB stack.
  const auto held = std::make_unique<TerminalSession>();  // raw keys, the screen, the signals
  TerminalSession& terminal = *held;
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
  if (const int answered = duelsort::answer_question(argc, argv); answered >= 0) return answered;
  const int status = duelsort::run(argc, argv);
  // A failing print command and the journal's trouble never touched the screen; they are told
  // once the terminal is back.
  for (const std::string& line : duelsort::printer_complaints()) {
    duelsort::write_error_line(line);
  }
  for (const std::string& line : duelsort::file_notices()) duelsort::write_error_line(line);
  if (const std::string problem = duelsort::answer_journal_problem(); !problem.empty()) {
    duelsort::write_error_line(problem);
  }
  // A terminating signal ends through the normal end, then with its own default action.
  duelsort::reraise_terminating_signal();
  return status;
}
