// Bytes and time of presenting: the first frame (the list prompt, drawn on a cleared terminal),
// one changed cell after it, and the B item of every pair of a list.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/terminal/presenter.hpp"
#include "host/terminal/terminal.hpp"
#include "host/terminal/terminal_profile.hpp"
#include "ranking/title_and_end.hpp"
#include "services/console.hpp"
#include "services/print.hpp"

namespace {

using duelsort::ConsoleState;
using duelsort::SentScreen;
using duelsort::TerminalProfile;
using duelsort::TerminalSize;

constexpr TerminalSize kSize{25, 80};
constexpr int kRounds = 2000;

// The profile the program reads for `term`, as with the environment's COLORTERM and NO_COLOR.
TerminalProfile profile_for(const char* term, const char* colorterm = nullptr,
                            bool no_colour = false) {
  return duelsort::detect_profile(duelsort::TerminfoEntry::load(term), colorterm, true, no_colour);
}

// The screen of the list prompt as the program first shows it: the title box, the prompt, and the
// cursor shown where the name is typed.
void show_list_prompt() {
  duelsort::reset_console();
  duelsort::show_title_box();
  duelsort::set_cursor(15, 22);
  duelsort::set_colours(15, 1);
  duelsort::print_text(duelsort::Text(" Enter Data File Name: "));
  duelsort::set_colours(7, 0);
  duelsort::set_cursor(15, 47);
  duelsort::console_show_cursor(duelsort::CursorShape::underline);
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
  show_list_prompt();
  const ConsoleState& s = duelsort::console();
  SentScreen sent;
  const size_t first = render(s, p, sent);
  duelsort::console_show_cursor(duelsort::CursorShape::hidden);
  render(s, p, sent);

  // The version's last digit rewritten in 15 on 4; the program sets 7 on 0 back afterwards.
  duelsort::set_colours(15, 4);
  duelsort::set_cursor(4, 42);
  duelsort::print_text(duelsort::Text("3"));
  duelsort::set_colours(7, 0);
  const size_t one_cell = render(s, p, sent);

  // A character typed at the prompt: the cell changes and the shown cursor moves on by one.
  duelsort::console_show_cursor(duelsort::CursorShape::underline);
  duelsort::set_cursor(15, 47);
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
      "%-26s first frame %5zu bytes; one cell in new colours %2zu; typed key %2zu; "
      "cell away from the cursor %2zu\n",
      name, first, one_cell, typed, away);
}

// Row 20 as the pair screen writes it for each new B item: 60 blanks in 7 on 0, then the item in
// 15 on 0, with the cursor hidden.
// A list of 30 items of one to three words, the same at every run.
std::vector<std::string> bench_items() {
  constexpr std::array<std::string_view, 16> kWords{
      "apple", "pie",  "jam", "tart", "plum", "cream",   "fig", "rice",
      "lemon", "cake", "bun", "date", "pear", "crumble", "tea", "kiwi"};
  std::uint32_t seed = 20261225;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 16) % n;
  };
  std::vector<std::string> items;
  for (int k = 0; k < 30; ++k) {
    std::string item;
    for (std::uint32_t w = 0, words = 1 + next(3); w < words; ++w) {
      if (!item.empty()) item += ' ';
      item += kWords[next(kWords.size())];
    }
    items.push_back(item);
  }
  return items;
}

// Row 20 as the pair screen writes it for each new B item: 60 blanks in 7 on 0, then the item in
// 15 on 0, with the cursor hidden.
void b_item_figures(const char* name, const TerminalProfile& p) {
  const std::vector<std::string> items = bench_items();
  duelsort::reset_console();
  const ConsoleState& s = duelsort::console();
  SentScreen sent;
  render(s, p, sent);
  size_t total = 0;
  int frames = 0;
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    for (size_t j = i + 1; j < items.size(); ++j) {
      duelsort::set_cursor(20, 15);
      duelsort::print_line(duelsort::repeat_char(60, 32));
      duelsort::set_cursor(20, 15);
      duelsort::set_colours(15, 0);
      duelsort::print_line(duelsort::Text(items[j]));
      duelsort::set_colours(7, 0);
      duelsort::set_cursor(23, 24);
      total += render(s, p, sent);
      ++frames;
    }
  }
  std::printf("%-26s B-item frames: %d, %zu bytes, %.2f a frame\n", name, frames, total,
              static_cast<double>(total) / frames);
}

void time_figures() {
  const TerminalProfile p = profile_for("xterm-256color");
  show_list_prompt();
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
    s.mark_row(4);  // as the console marks what it writes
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
      s.mark_row(4);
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
  const struct {
    const char* name;
    TerminalProfile profile;
  } profiles[] = {
      {"xterm-256color", profile_for("xterm-256color")},
      {"xterm-256color truecolor", profile_for("xterm-256color", "truecolor")},
      {"xterm-256color NO_COLOR", profile_for("xterm-256color", nullptr, true)},
      {"screen (no bce)", profile_for("screen")},
      {"vt220 (no colours)", profile_for("vt220")},
  };
  for (const auto& row : profiles) byte_figures(row.name, row.profile);
  for (const auto& row : profiles) b_item_figures(row.name, row.profile);
  time_figures();
  return 0;
}
