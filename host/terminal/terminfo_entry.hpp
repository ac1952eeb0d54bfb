// A terminal's terminfo entry, read once: the one place that loads an entry through libtinfo.
// The terminal profile and the key table read their capabilities from it by name.
#pragma once

#include <string>
#include <string_view>

namespace duelsort {

class TerminfoEntry {
 public:
  // Entry `term` (null or "" for none) from the terminfo database. libtinfo's current entry
  // is left as it was, here and in every read below: each read makes this entry current for
  // itself alone, so another user of libtinfo in the process keeps its own.
  static TerminfoEntry load(const char* term);

  TerminfoEntry() = default;  // no entry: found() is false and every capability is absent
  ~TerminfoEntry();
  TerminfoEntry(TerminfoEntry&& other) noexcept;
  TerminfoEntry& operator=(TerminfoEntry&& other) noexcept;
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;

  const std::string& name() const { return name_; }  // the name asked for, found or not
  bool found() const { return entry_ != nullptr; }

  // A string capability; "" where the entry lacks it or it is no string.
  std::string string(const char* capability) const;
  // A numeric capability; -1 where the entry lacks it or it is no number.
  int number(const char* capability) const;
  // A flag: false where the entry lacks it or it is no flag.
  bool flag(const char* capability) const;
  // A string capability with its one numeric parameter filled in; "" where it is absent.
  std::string with_parameter(const char* capability, int value) const;

 private:
  std::string name_;
  // libtinfo's TERMINAL, kept opaque: its header defines macros named like ordinary words.
  void* entry_ = nullptr;
};

}  // namespace duelsort
