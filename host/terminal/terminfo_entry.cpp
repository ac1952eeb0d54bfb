#include "host/terminal/terminfo_entry.hpp"

#include <utility>

#include "host/process/platform.hpp"
#include "host/process/roomy_stack.hpp"

// terminfo's header defines macros named like ordinary words (columns, lines, bell), so it is read
// after every other header.
#include <term.h>

namespace duelsort {
namespace {

TERMINAL* terminal_of(void* entry) {
  return static_cast<TERMINAL*>(entry);
}

// Makes an entry libtinfo's current one for a scope, then puts back whichever was current.
class CurrentFor {
 public:
  explicit CurrentFor(void* entry) : previous_(set_curterm(terminal_of(entry))) {}
  ~CurrentFor() { set_curterm(previous_); }
  CurrentFor(const CurrentFor&) = delete;
  CurrentFor& operator=(const CurrentFor&) = delete;

 private:
  TERMINAL* previous_;
};

}  // namespace

TerminfoEntry TerminfoEntry::load(const char* term) {
  TerminfoEntry entry;
  if (term == nullptr || *term == '\0') return entry;
  entry.name_ = term;
  // libtinfo reads the entry into buffers on its stack larger than a small stack limit leaves.
  run_on_roomy_stack([&] {
    TERMINAL* const previous = cur_term;
    int status = 0;
    const bool found = terminfo_setup(term, -1, &status) == 0;
    // setupterm makes what it loaded current: put back what was, and keep the new one apart.
    TERMINAL* const loaded = set_curterm(previous);
    if (found && loaded != previous) entry.entry_ = loaded;
  });
  return entry;
}

TerminfoEntry::~TerminfoEntry() {
  if (entry_ != nullptr) del_curterm(terminal_of(entry_));
}

TerminfoEntry::TerminfoEntry(TerminfoEntry&& other) noexcept
    : name_(std::move(other.name_)), entry_(std::exchange(other.entry_, nullptr)) {}

TerminfoEntry& TerminfoEntry::operator=(TerminfoEntry&& other) noexcept {
  std::swap(name_, other.name_);
  std::swap(entry_, other.entry_);
  return *this;
}

std::string TerminfoEntry::string(const char* capability) const {
  if (entry_ == nullptr) return {};
  const CurrentFor current(entry_);
  const char* value = terminfo_string_value(capability);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

int TerminfoEntry::number(const char* capability) const {
  if (entry_ == nullptr) return -1;
  const CurrentFor current(entry_);
  const int value = terminfo_number(capability);
  return value < 0 ? -1 : value;
}

bool TerminfoEntry::flag(const char* capability) const {
  if (entry_ == nullptr) return false;
  const CurrentFor current(entry_);
  return terminfo_flag(capability) > 0;
}

std::string TerminfoEntry::with_parameter(const char* capability, int value) const {
  const std::string text = string(capability);
  if (text.empty()) return {};
  const CurrentFor current(entry_);
  return terminfo_with_parameter(text, value);
}

}  // namespace duelsort
