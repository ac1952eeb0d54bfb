#include "host/terminfo_keys.hpp"

#include <array>
#include <cstdint>

namespace duelsort {
namespace {

constexpr TermInput key(TermKey k, std::uint8_t modifiers = 0) {
  return {k, modifiers, 0};
}
constexpr TermInput chr(char c) {
  return {TermKey::character, 0, static_cast<std::uint8_t>(c)};
}
constexpr int kLastModifierDigit = 8;  // 1 + Shift + 2 Alt + 4 Ctrl

struct CapabilityRow {
  const char* name;
  TermInput input;
};
constexpr std::array<CapabilityRow, 23> kCapabilities{{
    {"khome", key(TermKey::home)},
    {"kend", key(TermKey::end)},
    {"kich1", key(TermKey::insert)},
    {"kdch1", key(TermKey::del)},
    {"kpp", key(TermKey::page_up)},
    {"knp", key(TermKey::page_down)},
    {"kcuu1", key(TermKey::up)},
    {"kcud1", key(TermKey::down)},
    {"kcub1", key(TermKey::left)},
    {"kcuf1", key(TermKey::right)},
    {"kcbt", key(TermKey::back_tab)},
    {"kb2", key(TermKey::begin)},
    {"kent", chr('\r')},
    {"kri", key(TermKey::up, kShift)},
    {"kind", key(TermKey::down, kShift)},
    {"kLFT", key(TermKey::left, kShift)},
    {"kRIT", key(TermKey::right, kShift)},
    {"kHOM", key(TermKey::home, kShift)},
    {"kEND", key(TermKey::end, kShift)},
    {"kDC", key(TermKey::del, kShift)},
    {"kIC", key(TermKey::insert, kShift)},
    {"kNXT", key(TermKey::page_down, kShift)},
    {"kPRV", key(TermKey::page_up, kShift)},
}};

// The extended names with a modifier digit: kLFT5 is Ctrl-Left.
constexpr std::array<CapabilityRow, 10> kModifiedCapabilities{{
    {"kLFT", key(TermKey::left)},
    {"kRIT", key(TermKey::right)},
    {"kUP", key(TermKey::up)},
    {"kDN", key(TermKey::down)},
    {"kHOM", key(TermKey::home)},
    {"kEND", key(TermKey::end)},
    {"kDC", key(TermKey::del)},
    {"kIC", key(TermKey::insert)},
    {"kNXT", key(TermKey::page_down)},
    {"kPRV", key(TermKey::page_up)},
}};

// kf1-kf12 plain, then by twelves: Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift.
TermInput function_key(int n) {
  constexpr std::array<std::uint8_t, 6> kGroups{0,    kShift,       kCtrl, kCtrl | kShift,
                                                kAlt, kAlt | kShift};
  const int index = (n - 1) % 12;
  return key(static_cast<TermKey>(index), kGroups[static_cast<size_t>((n - 1) / 12)]);
}

}  // namespace
}  // namespace duelsort

// term.h defines capability names such as back_tab as macros: it comes after the tables.
#include <term.h>

namespace duelsort {
namespace {

void add_capability(std::vector<std::pair<std::string, TermInput>>& out, const std::string& name,
                    TermInput input) {
  char* value = tigetstr(name.c_str());
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  const std::string sequence(value);
  if (sequence.size() >= 2 && sequence[0] == '\x1b') {
    out.emplace_back(sequence, input);
  }
}

}  // namespace

std::vector<std::pair<std::string, TermInput>> terminfo_keys(const char* term) {
  std::vector<std::pair<std::string, TermInput>> out;
  // Another part of the program may hold a terminal entry of its own: keep it current.
  TERMINAL* const previous = cur_term;
  int status = 0;
  if (setupterm(const_cast<char*>(term), -1, &status) != 0) {  // 0 is OK
    if (previous != nullptr) set_curterm(previous);
    return out;
  }
  // Later capabilities win in the table, so the lower function key numbers are added last.
  for (int n = 63; n >= 1; --n) add_capability(out, "kf" + std::to_string(n), function_key(n));
  for (const CapabilityRow& row : kModifiedCapabilities) {
    for (int digit = 2; digit <= kLastModifierDigit; ++digit) {
      TermInput input = row.input;
      input.modifiers = static_cast<std::uint8_t>(digit - 1);
      add_capability(out, row.name + std::to_string(digit), input);
    }
  }
  for (const CapabilityRow& row : kCapabilities) add_capability(out, row.name, row.input);
  TERMINAL* const mine = set_curterm(previous);
  del_curterm(mine);
  return out;
}

}  // namespace duelsort
