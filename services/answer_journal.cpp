#include "services/answer_journal.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/files.hpp"
#include "host/journal_file.hpp"
#include "services/channels.hpp"
#include "services/item_capacity.hpp"
#include "services/keyboard.hpp"
#include "services/pc_clock.hpp"
#include "services/program_lifetime.hpp"

namespace duelsort {
namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
constexpr unsigned char kItemEnd = 13;  // a CR ends every line, so no item holds one
// A journal is a header of some forty bytes and at most 19,900 answers; a file much larger
// than that is not one and is not read whole.
constexpr std::size_t kMostJournalBytes = 1 << 20;
constexpr std::chrono::seconds kSyncInterval{1};

struct AnswerJournal {
  std::string path;  // "" : off for the whole run
  File file;
  bool on = false;
  // The file at `path` is this run's journal, held open and locked: off after a failure, it is
  // still removed at the normal end, and no other run takes it meanwhile.
  bool owned = false;
  bool end_action_added = false;
  long pairs = 0;
  long answers_taken = 0;  // by the pair loop, replayed ones included
  long replay_left = 0;    // answers put ahead of the keyboard and not yet taken back
  int answers_in_file = 0;
  std::uint64_t bytes_in_file = 0;  // the file's length, as far as this run read and wrote it
  bool unsynced = false;
  bool directory_unsynced = false;  // a file made or renamed: its name reaches the disk too
  std::chrono::steady_clock::time_point last_sync{};
  int syncs = 0;
  std::string problem;
};

AnswerJournal& journal() {
  static AnswerJournal state;
  return state;
}

// Off for the rest of the run; the reason waits for the end. Always false, for the callers.
bool turn_off(AnswerJournal& j, const std::string& what, int error) {
  if (j.problem.empty()) {
    j.problem = "duelsort: the answer journal is off for this run: " + what;
    if (error != 0) j.problem += std::string(": ") + std::strerror(error);
  }
  if (!j.owned) j.file.close();
  j.on = false;
  return false;
}

// What a failure to open or lock the journal says.
bool refuse(AnswerJournal& j, const char* what, int error) {
  if (error == EWOULDBLOCK) return turn_off(j, j.path + " is in use by another run", 0);
  return turn_off(j, what + j.path, error);
}

bool sync_now(AnswerJournal& j) {
  if (const int error = sync_data(j.file)) {
    return turn_off(j, "cannot sync " + j.path, error);
  }
  if (j.directory_unsynced) {
    if (const int error = sync_directory_of(j.path)) {
      return turn_off(j, "cannot sync the directory of " + j.path, error);
    }
    j.directory_unsynced = false;
  }
  ++j.syncs;
  j.last_sync = clock().monotonic();
  j.unsynced = false;
  return true;
}

// A second since the last sync: what was written since goes to the disk at the next chance.
bool sync_due(const AnswerJournal& j) {
  return clock().monotonic() - j.last_sync >= kSyncInterval;
}

// The first line of a new journal; it reaches the disk, with the file's name, at the first sync.
bool write_header(AnswerJournal& j, const JournalHeader& header) {
  const std::string line = journal_header(header);
  if (const int error = append_once(j.file, line)) {
    return turn_off(j, "cannot write " + j.path, error);
  }
  j.bytes_in_file += line.size();
  j.unsynced = true;
  j.directory_unsynced = true;
  return true;
}

bool create_journal(AnswerJournal& j, const JournalHeader& header) {
  if (const int error = open_for_appending(j.path, true, j.file)) {
    return refuse(j, "cannot create ", error);
  }
  j.owned = true;
  return write_header(j, header);
}

// Opens the file at the journal's path for `header`'s list; `replay` gets the answers to give
// again. False when the journal had to be turned off.
bool open_journal(AnswerJournal& j, const JournalHeader& header, std::string& replay) {
  File file;
  int error = open_for_appending(j.path, false, file);
  if (error == ENOENT) return create_journal(j, header);
  if (error != 0) return refuse(j, "cannot open ", error);
  // Named like the list by a slip: taken for foreign, the list would be renamed aside and, on
  // the next run, its journal loaded as the list and renamed over it.
  const std::optional<FileIdentity> list = last_input_file();
  if (FileIdentity identity; list && file.identity(identity) == 0 && identity == *list) {
    return turn_off(j, j.path + " is the file the list was loaded from", 0);
  }
  if (!file.is_regular()) return turn_off(j, j.path + " is not a regular file", 0);
  std::string bytes;
  if ((error = read_from_start(file, kMostJournalBytes, bytes)) != 0) {
    return turn_off(j, "cannot read " + j.path, error);
  }
  if (bytes.empty()) {  // nothing in it to keep: a journal whose first line never got written
    j.file = std::move(file);
    j.owned = true;
    return write_header(j, header);
  }
  const std::optional<JournalContents> contents =
      bytes.size() <= kMostJournalBytes ? parse_journal(bytes) : std::nullopt;
  if (contents && contents->header == header) {
    j.file = std::move(file);
    j.owned = true;
    j.answers_in_file = static_cast<int>(contents->answers.size());
    j.bytes_in_file = bytes.size();
    replay = contents->answers.substr(
        0, static_cast<std::size_t>(std::min<long>(j.pairs, j.answers_in_file)));
    j.replay_left = static_cast<long>(replay.size());
    return true;
  }
  // Renamed while still locked, so that no other run takes it for its journal meanwhile.
  const std::string old = j.path + ".old";
  if ((error = rename_replacing(j.path, old)) != 0) {
    return turn_off(j, "cannot rename " + j.path + " to " + old, error);
  }
  file.close();
  return create_journal(j, header);
}

// Every end of the program: what was written reaches the disk, and the file stays for the next run.
void close_at_end() {
  AnswerJournal& j = journal();
  if (j.on && j.unsynced) sync_now(j);
  j.file.close();
  j.on = false;
  j.owned = false;
}

void append_hex(std::string& out, std::uint64_t value) {
  char digits[17];
  for (int i = 15; i >= 0; --i) {
    digits[i] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  }
  out.append(digits, 16);
}

}  // namespace

std::uint64_t list_hash(std::span<const Text> items) {
  std::uint64_t hash = kFnvOffsetBasis;
  const auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= kFnvPrime;
  };
  for (const Text& item : items) {
    for (const char c : item.bytes()) mix(static_cast<unsigned char>(c));
    mix(kItemEnd);
  }
  return hash;
}

std::string journal_header(const JournalHeader& header) {
  std::string line(kJournalFormat);
  line += ' ';
  line += std::to_string(header.item_count);
  line += ' ';
  append_hex(line, header.hash);
  line += '\n';
  return line;
}

std::optional<JournalContents> parse_journal(std::string_view bytes) {
  const std::size_t line_end = bytes.find('\n');
  if (line_end == std::string_view::npos) return std::nullopt;
  const std::string_view line = bytes.substr(0, line_end + 1);
  const std::size_t count_at = kJournalFormat.size() + 1;
  if (line.substr(0, count_at) != std::string(kJournalFormat) + ' ') return std::nullopt;
  JournalHeader header;
  const char* end = line.data() + line.size();
  auto [after_count, count_error] = std::from_chars(line.data() + count_at, end, header.item_count);
  if (count_error != std::errc() || after_count == end || *after_count != ' ') return std::nullopt;
  auto [after_hash, hash_error] = std::from_chars(after_count + 1, end, header.hash, 16);
  if (hash_error != std::errc()) return std::nullopt;
  // Only the one way of writing the line is a journal: no signs, leading zeros or capitals.
  if (header.item_count < 0 || header.item_count > kItemCapacity ||
      journal_header(header) != line) {
    return std::nullopt;
  }
  const std::string_view answers = bytes.substr(line_end + 1);
  if (answers.find_first_not_of("AB") != std::string_view::npos) return std::nullopt;
  return JournalContents{header, std::string(answers)};
}

void start_answer_journal(std::string path) {
  AnswerJournal& j = journal();
  j.file.close();
  j = AnswerJournal{};
  j.path = std::move(path);
}

void begin_answer_journal(std::span<const Text> items) {
  AnswerJournal& j = journal();
  if (j.path.empty()) return;
  close_at_end();  // a journal of an earlier list in this run, kept for a later one
  if (!j.problem.empty()) return;
  const long n = static_cast<long>(items.size());
  j.pairs = n * (n - 1) / 2;
  j.answers_taken = 0;
  j.replay_left = 0;
  j.answers_in_file = 0;
  j.bytes_in_file = 0;
  j.unsynced = false;
  j.directory_unsynced = false;
  j.syncs = 0;
  j.last_sync = clock().monotonic();
  std::string replay;
  if (!open_journal(j, JournalHeader{static_cast<int>(n), list_hash(items)}, replay)) return;
  j.on = true;
  if (!j.end_action_added) {
    add_end_action(close_at_end);
    j.end_action_added = true;
  }
  type_ahead_keys(replay);
}

void record_answer(char answer) {
  AnswerJournal& j = journal();
  if (!j.on) return;
  ++j.answers_taken;
  if (j.replay_left > 0) {
    --j.replay_left;
    return;
  }
  if (const int error = append_once(j.file, std::string_view(&answer, 1))) {
    turn_off(j, "cannot write " + j.path, error);
    return;
  }
  ++j.answers_in_file;
  ++j.bytes_in_file;
  j.unsynced = true;
  // Synced here only when answers keep coming for a second; otherwise by the key poll that
  // wakes at the due time, so that the last pair too goes on to the menu without a wait.
  if (sync_due(j)) {
    sync_now(j);
  } else {
    wake_key_poll_at(j.last_sync + kSyncInterval);
  }
}

void answer_journal_idle() {
  AnswerJournal& j = journal();
  if (!j.on || !j.unsynced) return;
  if (sync_due(j)) {
    sync_now(j);
  } else {
    wake_key_poll_at(j.last_sync + kSyncInterval);
  }
}

void remove_answer_journal() {
  AnswerJournal& j = journal();
  if (!j.owned) return;
  // A journal named like the report or a printer's file now holds that output: it stays.
  std::uint64_t size = 0;
  if (size_of(j.file, size) == 0 && size != j.bytes_in_file) {
    close_at_end();
    if (j.problem.empty()) {
      j.problem = "duelsort: the answer journal " + j.path +
                  " was not removed: something else was written to it";
    }
    return;
  }
  // Removed before the lock goes, so that no other run opens it in between and finds it gone.
  const int error = remove_file(j.path);
  j.file.close();
  j.on = false;
  j.owned = false;
  if (error != 0 && error != ENOENT && j.problem.empty()) {
    j.problem =
        "duelsort: cannot remove the answer journal " + j.path + ": " + std::strerror(error);
  }
}

std::string answer_journal_problem() {
  return journal().problem;
}

AnswerJournalStatus answer_journal_status() {
  const AnswerJournal& j = journal();
  return {j.on, j.answers_in_file, j.syncs};
}

}  // namespace duelsort
