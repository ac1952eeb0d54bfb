#include "host/printer/command_errors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/terminal/error_lines.hpp"

namespace duelsort {
namespace {

constexpr std::size_t kReadBlock = 4096;
// A command that writes without pause cannot hold the printer here: the rest waits for the next
// wait.
constexpr int kMostReadsAtOnce = 16;

}  // namespace

void CommandErrors::attach(File pipe) {
  pipe_ = std::move(pipe);
  if (pipe_.is_open()) ::fcntl(pipe_.fd(), F_SETFL, O_NONBLOCK);
  kept_.clear();
  cut_ = false;
}

void CommandErrors::take_waiting() {
  for (int reads = 0; pipe_.is_open() && reads < kMostReadsAtOnce; ++reads) {
    // Read straight into what is kept: a block on the stack would not fit a small stack limit.
    const std::size_t had = kept_.size();
    kept_.resize(had + kReadBlock);
    const ssize_t n = ::read(pipe_.fd(), kept_.data() + had, kReadBlock);
    const int error = n < 0 ? errno : 0;
    kept_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) return;
    if (n <= 0) {  // every writer has gone, or the pipe failed: nothing more will come
      pipe_.close();
      return;
    }
    if (kept_.size() > kCommandErrorsKept) {
      kept_.erase(0, kept_.size() - kCommandErrorsKept);
      cut_ = true;
    }
  }
}

std::vector<std::string> CommandErrors::last_lines(std::size_t most) const {
  std::vector<std::string> lines;
  bool partial_first = false;
  for (std::size_t start = 0; start <= kept_.size();) {
    const std::size_t end = std::min(kept_.find('\n', start), kept_.size());
    std::string line = kept_.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) {
      // The line the limit cut into is shown only when no whole line follows it.
      if (partial_first) lines.clear();
      partial_first = start == 0 && cut_;
      if (partial_first) line.insert(0, "...");
      lines.push_back(std::move(line));
    }
    start = end + 1;
  }
  if (lines.size() > most) lines.erase(lines.begin(), lines.end() - static_cast<long>(most));
  return lines;
}

std::vector<std::string> command_complaint(int n, std::string_view command,
                                           std::string_view failure, const CommandErrors& errors,
                                           bool utf8) {
  const std::vector<std::string> said = errors.last_lines(kCommandLinesShown);
  std::string head = "duelsort: LPT" + std::to_string(n) + ": the print command \"";
  head += command;
  head += "\" ";
  head += failure;
  if (!said.empty()) head += "; it said:";
  // A setting may hold a whole script: the line naming it is cut as the command's own lines are.
  std::vector<std::string> lines{shown_line(head, utf8)};
  for (const std::string& line : said) lines.push_back(shown_line("  " + line, utf8));
  return lines;
}

void PrinterFailures::failed(const std::vector<std::string>& complaint) {
  if (complaint.empty() || (!told_.empty() && told_.back() == complaint)) return;
  told_.push_back(complaint);
  if (told_.size() > kPrinterFailuresTold) {
    told_.erase(told_.begin());
    ++dropped_;
  }
}

void PrinterFailures::succeeded() {
  told_.clear();
  dropped_ = 0;
}

std::vector<std::string> PrinterFailures::lines(int n) const {
  std::vector<std::string> lines;
  if (dropped_ > 0) {
    lines.push_back("duelsort: LPT" + std::to_string(n) + ": " + std::to_string(dropped_) +
                    " earlier failure" + (dropped_ == 1 ? "" : "s") +
                    " of the print command, not told here");
  }
  for (const std::vector<std::string>& complaint : told_) {
    lines.insert(lines.end(), complaint.begin(), complaint.end());
  }
  return lines;
}

}  // namespace duelsort
