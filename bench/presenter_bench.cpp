// Bytes and time of presenting the title box: the first full frame, then one changed cell.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "host/presenter.hpp"
#include "host/terminal.hpp"
#include "ranking/driver.hpp"
#include "services/console.hpp"
#include "services/print.hpp"

namespace {

using duelsort::ConsoleState;
using duelsort::SentScreen;
using duelsort::TerminalProfile;
using duelsort::TerminalSize;

constexpr TerminalSize kSize{25, 80};
constexpr int kRounds = 2000;

TerminalProfile xterm_profile(duelsort::ColourMode colours) {
  TerminalProfile p;
  p.colours = colours;
  p.underline_cursor = "\x1b[4 q";
  p.block_cursor = "\x1b[2 q";
  p.default_cursor = "\x1b[2 q";
  return p;
}

size_t render(const ConsoleState& s, const TerminalProfile& p, SentScreen& sent) {
  std::string out;
  duelsort::render_frame(s, p, kSize, sent, out);
  return out.size();
}

template <typename F>
double microseconds_per_call(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) f();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kRounds;
}

void byte_figures(const char* name, const TerminalProfile& p) {
  duelsort::reset_console();
  duelsort::show_title_box();
  const ConsoleState& s = duelsort::console();
  SentScreen sent;
  const size_t full = render(s, p, sent);

  // The version's last digit rewritten in 15 on 4; the program sets 7 on 0 back afterwards.
  duelsort::set_colours(15, 4);
  duelsort::set_cursor(4, 42);
  duelsort::print_text(duelsort::Text("3"));
  duelsort::set_colours(7, 0);
  const size_t one_cell = render(s, p, sent);

  // A character typed at the prompt: the cell changes and the shown cursor moves on by one.
  duelsort::console_show_cursor(duelsort::CursorShape::underline);
  duelsort::set_cursor(14, 40);
  render(s, p, sent);
  duelsort::print_text(duelsort::Text("f"));
  const size_t typed = render(s, p, sent);

  // One cell changed away from the cursor, which has to come back.
  const int row = s.row, column = s.column;
  duelsort::set_cursor(20, 10);
  duelsort::print_text(duelsort::Text("x"));
  duelsort::set_cursor(row, column);
  const size_t away = render(s, p, sent);

  std::printf(
      "%-10s full title frame %5zu bytes; one cell in new colours %2zu; typed key %2zu; "
      "cell away from the cursor %2zu\n",
      name, full, one_cell, typed, away);
}

void time_figures() {
  const TerminalProfile p = xterm_profile(duelsort::ColourMode::ansi16);
  duelsort::reset_console();
  duelsort::show_title_box();
  ConsoleState s = duelsort::console();  // a copy, whose cells the timed loops flip
  const double full = microseconds_per_call([&] {
    SentScreen sent;
    render(s, p, sent);
  });
  SentScreen sent;
  render(s, p, sent);
  int flip = 0;
  const double one = microseconds_per_call([&] {
    s.cell(4, 42).code = (++flip & 1) ? '3' : '2';
    ++s.generation;
    render(s, p, sent);
  });
  std::printf("render_frame: full frame %.1f us, one changed cell %.1f us\n", full, one);

  // The whole present on a pseudo-terminal, the bytes read away by a second thread.
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
  winsize w{25, 80, 0, 0};
  ioctl(master, TIOCSWINSZ, &w);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char buffer[65536];
    while (!done) {
      pollfd pf{master, POLLIN, 0};
      if (poll(&pf, 1, 10) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
    }
  });
  {
    duelsort::Terminal terminal(slave, slave, nullptr);
    duelsort::Presenter presenter(terminal, p);
    presenter.present(s);
    const double present_one = microseconds_per_call([&] {
      s.cell(4, 42).code = (++flip & 1) ? '3' : '2';
      ++s.generation;
      presenter.present(s);
    });
    const double unchanged = microseconds_per_call([&] { presenter.present(s); });
    const double redraw = microseconds_per_call([&] {
      presenter.redraw_fully();
      presenter.present(s);
    });
    std::printf(
        "present on a pty: one changed cell %.1f us, unchanged %.2f us, full redraw "
        "%.1f us\n",
        present_one, unchanged, redraw);
  }
  done = true;
  reader.join();
  close(master);
  close(slave);
}

}  // namespace

int main() {
  byte_figures("ansi16", xterm_profile(duelsort::ColourMode::ansi16));
  byte_figures("truecolor", xterm_profile(duelsort::ColourMode::truecolor));
  byte_figures("mono", xterm_profile(duelsort::ColourMode::mono));
  time_figures();
  return 0;
}
