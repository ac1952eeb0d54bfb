// The answer journal: every A or B answer of the pairwise choices is kept in a file as it is
// given, so that a run that ends early (a closed terminal, a kill, an untrapped error) loses
// none; the next run with the same list replays them and goes on from the first pair not
// answered. It is kept by default, one file per list in the state directory. Its troubles turn
// it off: they are told at the end, and row 25 of the pairs tells why no answer is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/files/journal_file.hpp"
#include "host/process/clock.hpp"
#include "services/text.hpp"

namespace duelsort {

inline constexpr std::string_view kJournalFormat = "DUELSORT journal 1";

// FNV-1a of 64 bits over each item's bytes as the file held them (Text::own_bytes) followed by a
// CR (13). An item holds a CR only right after an LF (the PC's rules keep one there) and ends in
// an LF only as a list's last, so the bytes still tell where each item ends.
std::uint64_t list_hash(std::span<const Text> items);

struct JournalHeader {
  int item_count = 0;
  std::uint64_t hash = 0;
  std::string order;  // the order the answers follow: "" for every pair, else its name
  bool operator==(const JournalHeader&) const = default;
};

// The first line: the format, the item count and the hash in 16 lower-case hex digits, then a
// blank and the order's name unless it is every pair's; then, unless `about` is empty,
// " -- " and `about`; then LF. The part before " -- " is what a run matches; `about` is for
// people.
std::string journal_header(const JournalHeader& header, std::string_view about = {});

// What a new journal's first line tells people: the list's path as it was loaded (none for
// ""), with each control byte and backslash as \xNN, and the local date and time it was begun:
// "/home/u/trees.txt, begun 2027-01-04 21:30:58".
std::string journal_about(std::string_view list_path, const LocalTime& begun);

// A list's file in a directory of journals: its hash in 16 lower-case hex digits, then the
// order's name unless it is every pair's, then ".journal".
std::string journal_file_name(const JournalHeader& header);

struct JournalContents {
  JournalHeader header;
  std::string answers;  // only 'A' and 'B', in pair order
  std::string about;    // what the first line tells people; "" for none
};

// The header line (with or without what it tells people), then nothing but A and B; anything
// else is not a journal.
std::optional<JournalContents> parse_journal(std::string_view bytes);

// Start-up (and reset): where the journal is kept, closing any open one. Off: nothing is read or
// written.
void start_answer_journal(JournalPlace place);

// How many of a journal's answers its pairs take: an order whose ranking is complete before the
// last of them takes fewer.
using AnswersTaken = std::function<std::size_t(std::string_view answers)>;

// After a list has loaded, for its pairs in the order named `order`. A journal of the same list
// and order in the file is kept and the answers `taken` counts are put ahead of the keyboard as
// keys typed ahead; anything else in the file is renamed to FILE.old (replacing an older one)
// and a new journal begins. The file the list was loaded from (the latest input channel's) is
// never the journal: the journal stays off. Every end of the program syncs and closes the file.
void begin_answer_journal(std::span<const Text> items, std::string_view order,
                          const AnswersTaken& taken);

// One answer taken by the pair loop, 'A' or 'B': one write. A replayed answer is in the file
// already. The disk is synced when the last sync is a second old.
void record_answer(char answer);

// The last answer taken is taken back: the file loses it, and is synced as after an answer.
void take_back_answer();

// The keyboard's due work while the journal is on (a key poll that found no key, a pause):
// answers written since the last sync go to the disk once that sync is a second old, so an
// answer, the last one too, never waits for the next one to be synced.
void answer_journal_idle();

// The normal end after an output was made: the journal has served its purpose.
void remove_answer_journal();

// "" or the one line that standard error gets at the end, after the terminal is given back.
std::string answer_journal_problem();

// The order whose journal of a list is the other one beside `order`'s: every pair's ("") and
// the fewest ("fewest").
std::string_view other_journal_order(std::string_view order);

// What row 25 tells at the first pair shown after loading (after begin_answer_journal).
struct JournalOpening {
  int replayed = 0;             // answers put ahead of the keyboard from this list's journal
  int other_order_answers = 0;  // this order has none; the other order's journal has these
  std::string other_order;      // that order's name: "" (every pair) or "fewest"
};
JournalOpening answer_journal_opening();

// "" while the journal works, or when it is off by choice (DUELSORT_JOURNAL=off, or the
// default journal with a standard input that is not a terminal); else why no answer is being
// kept, in at most 50 characters, for row 25: "open in another run",
// "cannot write ~/.local/state/duelsort", "disk full", ... It becomes non-empty at the
// answer where a working journal fails, and stays so.
std::string answer_journal_not_kept();

// A test hook: what the journal holds and how often it was synced.
struct AnswerJournalStatus {
  bool on = false;
  int answers_in_file = 0;
  int syncs = 0;  // data syncs since the journal began
};
AnswerJournalStatus answer_journal_status();

}  // namespace duelsort
