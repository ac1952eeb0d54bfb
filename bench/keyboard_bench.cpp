// The keyboard's costs in a pseudo-terminal: CPU used and wake-ups while the program waits at the
// name prompt, in the key poll of a pair and at the output menu (10 s each), and the time from
// writing a key to reading the screen update it causes (p50, p99 over 1,000 keys).
//
// Usage: keyboard_bench [path/to/duelsort]   (default: ../duelsort beside this program)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int master = -1;
};

Child start(const std::string& binary, const std::string& dir) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  Child child;
  child.pid = forkpty(&child.master, nullptr, nullptr, &size);
  if (child.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    // The journal goes where it goes by default, in a state directory of the run's own.
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    unsetenv("DUELSORT_JOURNAL");
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Reads what the program wrote within `wait`; returns at the first chunk when `first_only`.
std::string read_output(int fd, int wait_ms, bool first_only) {
  std::string out;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, wait_ms) > 0) {
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
    if (first_only) break;
  }
  return out;
}

bool wait_for_text(int fd, const std::string& text) {
  std::string seen;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    seen += read_output(fd, 100, true);
    if (seen.find(text) != std::string::npos) return true;
  }
  return false;
}

// User and system CPU time of `pid` in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// Context switches of `pid` so far, voluntary and not: each wake-up from a sleep is one.
long context_switches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  long total = 0;
  while (std::getline(status, line)) {
    if (line.find("ctxt_switches:") != std::string::npos) {
      total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

// CPU used and wake-ups while the program waits for `seconds` with nothing typed.
void report_idle(const Child& child, const char* where, int seconds) {
  const long ticks = cpu_ticks(child.pid);
  const long switches = context_switches(child.pid);
  const auto started = Clock::now();
  while (Clock::now() - started < std::chrono::seconds(seconds))
    read_output(child.master, 200, false);
  const long used = cpu_ticks(child.pid) - ticks;
  const double percent =
      100.0 * static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
  std::printf("idle %s over %d s: %.2f%% of a core, %ld wake-ups\n", where, seconds, percent,
              context_switches(child.pid) - switches);
}

void stop(const Child& child) {
  kill(child.pid, SIGTERM);
  read_output(child.master, 200, false);
  waitpid(child.pid, nullptr, 0);
  close(child.master);
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = argc > 1 ? argv[1] : "";
  if (binary.empty()) {
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir(self, n > 0 ? static_cast<size_t>(n) : 0);
    binary = dir.substr(0, dir.rfind('/')) + "/../duelsort";
  }
  char dir_template[] = "/tmp/duelsort-bench-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  std::ofstream(dir + "/FRUIT.TXT") << "Apple\r\nBanana\r\nCherry\r\nDate\r\n";

  Child child = start(binary, dir);
  if (!wait_for_text(child.master, "Enter Data File Name")) {
    std::fprintf(stderr, "keyboard_bench: the prompt of %s did not show\n", binary.c_str());
    return 1;
  }
  read_output(child.master, 200, false);
  report_idle(child, "at the name prompt", 10);

  // Key to frame: a character, then Backspace, each echoed by one present.
  std::vector<double> latencies;
  for (int i = 0; i < 1000; ++i) {
    const char key = i % 2 == 0 ? 'x' : '\x7f';
    const auto sent = Clock::now();
    if (write(child.master, &key, 1) != 1) break;
    if (read_output(child.master, 1000, true).empty()) break;
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    read_output(child.master, 1, false);  // the rest of the frame, if it came in pieces
  }
  if (latencies.size() == 1000) {
    std::printf("key to frame over 1000 keys: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                percentile(latencies, 0.50), percentile(latencies, 0.99),
                percentile(latencies, 1.0));
  } else {
    std::printf("key to frame: only %zu keys were echoed\n", latencies.size());
  }

  // A key poll: the first pair waits for A or B.
  const std::string name = "fruit.txt\r";
  if (write(child.master, name.data(), name.size()) != static_cast<ssize_t>(name.size())) return 1;
  if (wait_for_text(child.master, "Apple")) {
    read_output(child.master, 300, false);
    report_idle(child, "in the key poll of a pair", 10);
    // The six pairs answered, the output menu waits in its own key poll.
    if (write(child.master, "aaaaaa", 6) == 6 && wait_for_text(child.master, "rinter")) {
      read_output(child.master, 300, false);
      report_idle(child, "at the output menu", 10);
    }
  }
  stop(child);
  std::filesystem::remove_all(dir);
  return 0;
}
