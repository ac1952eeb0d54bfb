/*
 * Builds a list pairing escape sequences from a terminfo entry with the keys they stand for.
 * Capability names come from two tables and from the numbered kf names, and each is looked up in
 * the entry and kept only if its sequence is usable. The list may hold one sequence several times,
 * so the order of the three passes decides which key wins.
 */
#include "host/keys/terminfo_keys.hpp"

#include <array>
#include <cstdint>
#include <utility>

namespace duelsort {
namespace {

// A capability name and the key it reports; for the modified names the modifiers are filled in
// later.
struct CapabilityRow {
  const char* name;
  TermInput input;
};
constexpr std::array<CapabilityRow, 23> kCapabilities{{
    {"khome", key_input(TermKey::home)},
    {"kend", key_input(TermKey::end)},
    {"kich1", key_input(TermKey::insert)},
    {"kdch1", key_input(TermKey::del)},
    {"kpp", key_input(TermKey::page_up)},
    {"knp", key_input(TermKey::page_down)},
    {"kcuu1", key_input(TermKey::up)},
    {"kcud1", key_input(TermKey::down)},
    {"kcub1", key_input(TermKey::left)},
    {"kcuf1", key_input(TermKey::right)},
    {"kcbt", key_input(TermKey::back_tab)},
    {"kb2", key_input(TermKey::begin)},
    {"kent", char_input('\r')},
    {"kri", key_input(TermKey::up, kShift)},
    {"kind", key_input(TermKey::down, kShift)},
    {"kLFT", key_input(TermKey::left, kShift)},
    {"kRIT", key_input(TermKey::right, kShift)},
    {"kHOM", key_input(TermKey::home, kShift)},
    {"kEND", key_input(TermKey::end, kShift)},
    {"kDC", key_input(TermKey::del, kShift)},
    {"kIC", key_input(TermKey::insert, kShift)},
    {"kNXT", key_input(TermKey::page_down, kShift)},
    {"kPRV", key_input(TermKey::page_up, kShift)},
}};

// The extended names with a modifier digit: kLFT5 is Ctrl-Left.
constexpr std::array<CapabilityRow, 10> kModifiedCapabilities{{
    {"kLFT", key_input(TermKey::left)},
    {"kRIT", key_input(TermKey::right)},
    {"kUP", key_input(TermKey::up)},
    {"kDN", key_input(TermKey::down)},
    {"kHOM", key_input(TermKey::home)},
    {"kEND", key_input(TermKey::end)},
    {"kDC", key_input(TermKey::del)},
    {"kIC", key_input(TermKey::insert)},
    {"kNXT", key_input(TermKey::page_down)},
    {"kPRV", key_input(TermKey::page_up)},
}};

// kf1-kf12 plain, then by twelves: Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift.
TermInput function_key(int n) {
  // Indexed by group of twelve, so the order must follow the kf numbering.
  constexpr std::array<std::uint8_t, 6> kGroups{0,    kShift,       kCtrl, kCtrl | kShift,
                                                kAlt, kAlt | kShift};
  constexpr std::array<TermKey, 12> kFunctionKeys{
      TermKey::f1, TermKey::f2, TermKey::f3, TermKey::f4,  TermKey::f5,  TermKey::f6,
      TermKey::f7, TermKey::f8, TermKey::f9, TermKey::f10, TermKey::f11, TermKey::f12};
  // n must be 1 to 63. kf13 has index 12, group 1 and key 0, which is Shift-F1; kf63 has index 62,
  // group 5 and key 2, which is Alt-Shift-F3.
  const auto index = static_cast<size_t>(n - 1);
  return key_input(kFunctionKeys[index % 12], kGroups[index / 12]);
}

void add_capability(std::vector<std::pair<std::string, TermInput>>& out, const TerminfoEntry& entry,
                    const std::string& name, TermInput input) {
  std::string sequence = entry.string(name.c_str());
  // Empty strings, a lone ESC and sequences that start with another byte are left out, so a single
  // typed byte never becomes a table entry.
  if (sequence.size() >= 2 && sequence[0] == '\x1b') out.emplace_back(std::move(sequence), input);
}

}  // namespace

std::vector<std::pair<std::string, TermInput>> terminfo_keys(const TerminfoEntry& entry) {
  std::vector<std::pair<std::string, TermInput>> out;
  // Later capabilities win in the table, so the lower function key numbers are added last.
  for (int n = 63; n >= 1; --n)
    add_capability(out, entry, "kf" + std::to_string(n), function_key(n));
  for (const CapabilityRow& row : kModifiedCapabilities) {
    for (int digit = 2; digit <= kLastModifierNumber; ++digit) {
      TermInput input = row.input;
      // The digit is one more than the modifier bits: 2 gives 1 (Shift), 5 gives 4 (Ctrl).
      input.modifiers = static_cast<std::uint8_t>(digit - 1);
      add_capability(out, entry, row.name + std::to_string(digit), input);
    }
  }
  // Added last, so these names win over a function key or a modified name with the same sequence.
  for (const CapabilityRow& row : kCapabilities) add_capability(out, entry, row.name, row.input);
  return out;
}

}  // namespace duelsort
