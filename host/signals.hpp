// Signals: handlers only set flags and write to a self-pipe; the main flow does the work.
#pragma once

namespace duelsort {

void install_signal_handlers();

// Readable once any handled signal has arrived; a wait for input polls it beside the input.
int signal_wakeup_fd();
void drain_signal_wakeup();

// A SIGINT arrived since the last call: it stands for Ctrl-Break.
bool take_break_request();

}  // namespace duelsort
