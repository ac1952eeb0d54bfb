// What a printer command says on its standard error: read from its pipe whenever the printer
// waits, so that a talkative command never blocks on a full pipe, and only the last 2 KB kept.
// When the command fails, its last lines tell the user why (a mistyped queue name, a spooler
// that is down), on standard error once the terminal is given back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/files.hpp"

namespace duelsort {

inline constexpr std::size_t kCommandErrorsKept = 2048;
// The most lines of a command's own that its complaint repeats.
inline constexpr std::size_t kCommandLinesShown = 4;

class CommandErrors {
 public:
  // Keeps what arrives on `pipe` (the read end, made non-blocking) from now on; what an earlier
  // command said is dropped.
  void attach(File pipe);
  // The descriptor a wait watches for more; -1 once every writer has closed it.
  int fd() const { return pipe_.fd(); }
  // Reads what is waiting without blocking; at the end of the data the pipe is closed.
  void take_waiting();
  void detach() { pipe_.close(); }
  // The last `most` lines that hold more than blanks, without their line ends; a line cut short
  // by the 2 KB limit only when it is all there is.
  std::vector<std::string> last_lines(std::size_t most) const;

 private:
  File pipe_;
  std::string kept_;
  bool cut_ = false;  // the text kept starts in the middle of a line
};

// The lines about printer `n`'s `command` that `failure` (as "failed with exit status 1") tells,
// followed by what the command said last, if anything, each line as shown_line shows it (`utf8`:
// the terminal's character set is UTF-8).
std::vector<std::string> command_complaint(int n, std::string_view command,
                                           std::string_view failure, const CommandErrors& errors,
                                           bool utf8);

// The most failures of one printer that the end tells, the latest; the earlier are counted.
inline constexpr std::size_t kPrinterFailuresTold = 3;

// What the end tells about one printer: each failure since its last success, so that a print
// that went through after a failure leaves nothing to tell.
class PrinterFailures {
 public:
  // A close that failed, with the lines about it (none: a device's fault, which the screen told).
  // A failure told in the same words as the one before it is told once.
  void failed(const std::vector<std::string>& complaint);
  void succeeded();
  // The lines for standard error about printer `n`, oldest failure first.
  std::vector<std::string> lines(int n) const;

 private:
  std::vector<std::vector<std::string>> told_;
  std::size_t dropped_ = 0;  // failures left out for the limit
};

}  // namespace duelsort
