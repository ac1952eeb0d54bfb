#include "services/answer_journal.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/files/files.hpp"
#include "host/files/journal_file.hpp"
#include "host/printer/printer.hpp"
#include "services/channels.hpp"
#include "services/item_capacity.hpp"
#include "services/keyboard.hpp"
#include "services/pc_clock.hpp"
#include "services/program_lifetime.hpp"

namespace duelsort {
namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
constexpr unsigned char kItemEnd = 13;  // after each item: see list_hash
// A journal is a header of some forty bytes and at most 19,900 answers; a file much larger
// than that is not one and is not read whole.
constexpr std::size_t kMostJournalBytes = 1 << 20;
constexpr std::chrono::seconds kSyncInterval{1};
constexpr std::string_view kOrderNameLetters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kAboutMark = " -- ";  // between what a run matches and what people read

struct AnswerJournal {
  JournalPlace place;
  std::string path;   // the file of the list that loaded last, links followed
  std::string name;   // the same as the user named it, for what is told
  std::string about;  // what a new journal's first line tells people
  File file;
  FileIdentity held;  // the file open at `path` while `owned`
  bool on = false;
  // The file at `path` is this run's journal, held open and locked: off after a failure, it is
  // still removed at the normal end, and no other run takes it meanwhile.
  bool owned = false;
  bool created = false;  // this run made the file it holds
  bool end_action_added = false;
  long answers_taken = 0;  // by the pair loop, replayed ones included, less those taken back
  // The file holds its header and the first `answers_in_file` answers taken (or replayed ones
  // still to be taken): an answer taken beyond them is written.
  long answers_in_file = 0;
  std::uint64_t header_bytes = 0;
  std::uint64_t bytes_in_file = 0;  // the file's length, as far as this run read and wrote it
  bool unsynced = false;
  bool directory_unsynced = false;  // a file made or renamed: its name reaches the disk too
  std::chrono::steady_clock::time_point last_sync{};
  int syncs = 0;
  std::string problem;
  std::string not_kept;  // why no answer is being kept, for row 25
  JournalOpening opening;
};

AnswerJournal& journal() {
  static AnswerJournal state;
  return state;
}

// Row 25 has room for this much of a reason.
constexpr std::size_t kMostReasonCharacters = 50;

// `reason` when row 25 has room for it, else `shorter`.
std::string fit(const std::string& reason, std::string_view shorter) {
  return reason.size() <= kMostReasonCharacters ? reason : std::string(shorter);
}

// A path as row 25 tells it: the home as ~.
std::string shown(const std::string& path) {
  const std::string& home = journal().place.home;
  if (home.size() > 1 && path.starts_with(home) &&
      (path.size() == home.size() || path[home.size()] == '/')) {
    return "~" + path.substr(home.size());
  }
  return path;
}

// Row 25's reason for a failing write, make, open or sync of the journal at `where`.
std::string error_reason(int error, const std::string& where) {
  switch (error) {
    case ENOSPC:
      return "disk full";
    case EDQUOT:
      return "disk quota reached";
    case EFBIG:
      return "file size limit reached";
    case EROFS:
      return "read-only file system";
    default:
      return fit("cannot write " + shown(where), "cannot write the journal");
  }
}

// Off for the rest of the run; `what` waits for the end, `reason` is row 25's.
void turn_off(AnswerJournal& j, const std::string& what, int error, const std::string& reason) {
  if (j.problem.empty()) {
    j.problem = "duelsort: the answer journal is off for this run: " + what;
    if (error != 0) j.problem += std::string(": ") + std::strerror(error);
  }
  if (j.not_kept.empty()) j.not_kept = fit(reason, "the journal cannot be used");
  if (!j.owned) j.file.close();
  j.on = false;
}

// The directory a failure to make or write the journal is told by: a list's journals' own, or
// the file the user named.
std::string where_kept(const AnswerJournal& j) {
  return j.place.kind == JournalPlace::Kind::per_list ? j.place.path : j.name;
}

// A list's own file in a directory of journals is private and never a link; a file the user
// named is made and reached as any other file.
JournalFileUse file_use(const AnswerJournal& j) {
  return j.place.kind == JournalPlace::Kind::per_list ? JournalFileUse::own : JournalFileUse::named;
}

// The journal off for a failure to open or lock it, told by what failed.
void refuse(AnswerJournal& j, const char* what, int error) {
  if (error == EWOULDBLOCK) {
    turn_off(j, j.name + " is in use by another run", 0, "open in another run");
  } else if ((error == ELOOP || error == EMLINK) && file_use(j) == JournalFileUse::own) {
    // FreeBSD says EMLINK where POSIX says ELOOP.
    turn_off(j, j.name + " is a symbolic link", 0, "a link stands in the journal's place");
  } else {
    turn_off(j, what + j.name, error, error_reason(error, where_kept(j)));
  }
}

// The open file becomes this run's journal: from here on only it is renamed or removed.
bool hold(AnswerJournal& j, File file) {
  if (const int error = file.identity(j.held)) {
    turn_off(j, "cannot read " + j.name, error, "cannot read the journal");
    return false;
  }
  j.file = std::move(file);
  j.owned = true;
  return true;
}

bool sync_now(AnswerJournal& j) {
  if (const int error = sync_data(j.file)) {
    turn_off(j, "cannot sync " + j.name, error, error_reason(error, where_kept(j)));
    return false;
  }
  if (j.directory_unsynced) {
    if (const int error = sync_directory_of(j.path)) {
      turn_off(j, "cannot sync the directory of " + j.name, error,
               error_reason(error, where_kept(j)));
      return false;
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
  const std::string line = journal_header(header, j.about);
  if (const int error = append_once(j.file, line)) {
    // A piece of a first line (a file size limit cut it) would be a foreign file to the next
    // run, kept aside for good: the file goes back to what it was, or goes when this run made it.
    if (!j.created || remove_held(j.path, j.held) != 0) (void)cut_to(j.file, 0);
    j.owned = false;
    turn_off(j, "cannot write " + j.name, error, error_reason(error, where_kept(j)));
    return false;
  }
  j.header_bytes = line.size();
  j.bytes_in_file += line.size();
  j.unsynced = true;
  j.directory_unsynced = true;
  return true;
}

bool create_journal(AnswerJournal& j, const JournalHeader& header) {
  File file;
  if (const int error = open_for_appending(j.path, true, file, file_use(j))) {
    refuse(j, "cannot create ", error);
    return false;
  }
  if (!hold(j, std::move(file))) return false;
  j.created = true;
  return write_header(j, header);
}

// A journal or a directory of journals that another user owns or may write could hold answers
// planted there: it is not read, renamed or removed.
bool private_place(AnswerJournal& j, Privacy privacy, const std::string& what,
                   const std::string& told, std::string_view shorter) {
  if (privacy == Privacy::users_own) return true;
  const bool others_own = privacy == Privacy::another_users;
  const std::string why = others_own ? " is another user's" : " is writable by others";
  turn_off(j, what + (others_own ? why : " may be written by group or others"), 0,
           fit(told + why, std::string(shorter) + why));
  return false;
}

// The standard streams, the list's own file and a file that is not regular are never the
// journal; the name must lead to the file that was opened, so that a rename or a removal later
// touches that file alone.
bool usable(AnswerJournal& j, const File& file) {
  FileIdentity identity;
  if (const int error = file.identity(identity)) {
    turn_off(j, "cannot read " + j.name, error, "cannot read the journal");
    return false;
  }
  static constexpr const char* kStreams[] = {"input", "output", "error"};
  if (const int stream = standard_stream_of(identity); stream >= 0) {
    const std::string standard = std::string("standard ") + kStreams[stream];
    turn_off(j, j.name + " is the program's " + standard, 0, "the journal is " + standard);
    return false;
  }
  // Named like the list by a slip: taken for foreign, the list would be renamed aside and, on
  // the next run, its journal loaded as the list and renamed over it.
  if (const std::optional<FileIdentity> list = last_input_file(); list && identity == *list) {
    turn_off(j, j.name + " is the file the list was loaded from", 0,
             "the journal is the list's own file");
    return false;
  }
  if (!file.is_regular()) {
    turn_off(j, j.name + " is not a regular file", 0, "the journal is not a regular file");
    return false;
  }
  if (FileIdentity named; identity_at(j.path, named) != 0 || named != identity) {
    turn_off(j, "cannot tell which file " + j.name + " leads to", 0,
             "the journal's link cannot be followed");
    return false;
  }
  return true;
}

// What the run uses the file at the name `path` for (the list it loaded, a standard stream), so
// that renaming another file to that name would replace it; "" for nothing.
std::string used_by_the_run(const std::string& path) {
  FileIdentity named;
  if (name_identity_at(path, named) != 0) return "";
  if (const std::optional<FileIdentity> list = last_input_file(); list && named == *list) {
    return "the file the list was loaded from";
  }
  static constexpr const char* kStreams[] = {"input", "output", "error"};
  if (const int stream = standard_stream_of(named); stream >= 0) {
    return std::string("the program's standard ") + kStreams[stream];
  }
  return "";
}

// Opens the file at the journal's path for `header`'s list; `replay` gets the answers to give
// again. False when the journal had to be turned off.
bool open_journal(AnswerJournal& j, const JournalHeader& header, const AnswersTaken& taken,
                  std::string& replay) {
  // A printer's file of the same name would get the printed pages appended to the answers.
  for (int n = 1; n <= kPrinterCount; ++n) {
    if (const std::string printer = printer_file(n);
        !printer.empty() && same_file(j.path, printer)) {
      const std::string whose = "the file LPT" + std::to_string(n) + " prints to";
      turn_off(j, j.name + " is " + whose, 0, "the journal is " + whose);
      return false;
    }
  }
  File file;
  // The name as given first: a link of the system's own (/proc/self/fd/N) leads to a file that
  // its text does not name.
  int error = open_for_appending(j.name, false, file, file_use(j));
  if (error == ENOENT) return create_journal(j, header);
  if (error != 0) {
    refuse(j, "cannot open ", error);
    return false;
  }
  if (!usable(j, file)) return false;
  if (Privacy privacy{}; file_use(j) == JournalFileUse::own) {
    if (const int failed = privacy_of(file, privacy)) {
      turn_off(j, "cannot read " + j.name, failed, "cannot read the journal");
      return false;
    }
    if (!private_place(j, privacy, j.name, "the journal", "the journal")) return false;
  }
  if (j.place.fresh) {  // started afresh: whatever it held goes, unread
    if (!hold(j, std::move(file))) return false;
    if ((error = cut_to(j.file, 0)) != 0) {
      turn_off(j, "cannot empty " + j.name, error, error_reason(error, where_kept(j)));
      return false;
    }
    return write_header(j, header);
  }
  std::string bytes;
  if ((error = read_from_start(file, kMostJournalBytes, bytes)) != 0) {
    turn_off(j, "cannot read " + j.name, error, "cannot read the journal");
    return false;
  }
  if (!hold(j, std::move(file))) return false;
  if (bytes.empty()) {  // nothing in it to keep: a journal whose first line never got written
    return write_header(j, header);
  }
  const std::optional<JournalContents> contents =
      bytes.size() <= kMostJournalBytes ? parse_journal(bytes) : std::nullopt;
  if (contents && contents->header == header) {
    j.answers_in_file = static_cast<long>(contents->answers.size());
    j.header_bytes = bytes.size() - contents->answers.size();
    j.bytes_in_file = bytes.size();
    replay = contents->answers.substr(0, taken(contents->answers));
    return true;
  }
  // The list's answers in the other order (one named file serves both in turn): set aside, they
  // would be lost at the next change of order. They stay for that order; this run keeps none.
  if (contents && !contents->answers.empty() &&
      contents->header.order == other_journal_order(header.order) &&
      contents->header.item_count == header.item_count && contents->header.hash == header.hash) {
    j.owned = false;
    j.file.close();
    const bool fewest = contents->header.order == "fewest";
    const std::size_t n = static_cast<std::size_t>(header.item_count);
    const std::size_t kept = std::min(contents->answers.size(), n * (n - 1) / 2);
    turn_off(
        j,
        j.name + " holds " + std::to_string(kept) + (kept == 1 ? " answer" : " answers") +
            " of this list in the " +
            (fewest ? "fewest order; DUELSORT_PAIRS=fewest goes on"
                    : "full order; unset DUELSORT_PAIRS to go on"),
        0,
        std::string("the journal holds the ") + (fewest ? "fewest" : "full") + " order's answers");
    return false;
  }
  // Renamed while still locked, so that no other run takes it for its journal meanwhile; beside
  // the file a link leads to, the link left as it is.
  const std::string old = j.path + ".old";
  if (const std::string used = used_by_the_run(old); !used.empty()) {
    j.owned = false;
    j.file.close();
    turn_off(j, j.path + " cannot be renamed aside: " + old + " is " + used, 0,
             fit("cannot rename " + shown(j.path) + " aside", "cannot rename the file aside"));
    return false;
  }
  error = rename_held(j.path, old, j.held);
  j.owned = false;
  j.file.close();
  if (error != 0) {
    turn_off(j, "cannot rename " + j.path + " to " + old, error,
             fit("cannot rename " + shown(j.path) + " aside", "cannot rename the file aside"));
    return false;
  }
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

// The file of `header`'s list, its directory made when it is the state directory; false when
// there is none, the journal turned off.
bool find_journal_path(AnswerJournal& j, const JournalHeader& header) {
  using Kind = JournalPlace::Kind;
  if (j.place.kind == Kind::file) {
    j.name = j.place.path;
    if (const int error = follow_links(j.name, j.path)) {
      turn_off(j, "cannot follow " + j.name, error, "the journal's link cannot be followed");
      return false;
    }
    return true;
  }
  if (!j.place.unusable.empty()) {
    turn_off(j, j.place.unusable, 0, j.place.unusable_reason);
    return false;
  }
  if (j.place.state_directory) {
    // A missing home is never made: the state directory would stand where no home is.
    if (int error = 0; !j.place.base.empty()) {
      const FileKind home = file_kind(j.place.base, error);
      if (home == FileKind::missing) {
        turn_off(j, "no state directory: the home directory " + j.place.base + " is missing", 0,
                 fit("the home directory " + j.place.base + " is missing",
                     "the home directory is missing"));
        return false;
      }
      if (home != FileKind::directory) {
        turn_off(j,
                 "no state directory: the home directory " + j.place.base + " is not a directory",
                 0, "the home is not a directory");
        return false;
      }
      // Made in another user's home (root under sudo keeps the user's HOME), the directory would
      // be this user's, and the home's owner would find it refused from then on.
      Privacy owner{};
      if (file_kind(j.place.path, error) == FileKind::missing &&
          privacy_at(j.place.base, owner) == 0 && owner == Privacy::another_users) {
        turn_off(j, "no state directory: the home directory " + j.place.base + " is another user's",
                 0,
                 fit("the home directory " + j.place.base + " is another user's",
                     "the home directory is another user's"));
        return false;
      }
    }
    if (const int error = make_directories(j.place.path, j.place.base)) {
      turn_off(j, "cannot make the directory " + j.place.path, error,
               error_reason(error, j.place.path));
      return false;
    }
  }
  Privacy privacy{};
  if (const int error = privacy_at(j.place.path, privacy)) {
    turn_off(j, "cannot open the directory " + j.place.path, error,
             error_reason(error, j.place.path));
    return false;
  }
  if (!private_place(j, privacy, j.place.path, shown(j.place.path), "the journals' directory")) {
    return false;
  }
  j.path = j.place.path + "/" + journal_file_name(header);
  j.name = j.path;
  return true;
}

// The answers of the other order's journal of the list `header` names, when it has one in the
// same directory: read only, never locked, renamed or written.
int other_order_answers(const AnswerJournal& j, const JournalHeader& header) {
  JournalHeader other = header;
  other.order = other_journal_order(header.order);
  File file;
  if (open_to_read(j.place.path + "/" + journal_file_name(other), file) != 0) return 0;
  std::string bytes;
  if (Privacy privacy{}; !file.is_regular() || privacy_of(file, privacy) != 0 ||
                         privacy != Privacy::users_own ||
                         read_from_start(file, kMostJournalBytes, bytes) != 0) {
    return 0;
  }
  const std::optional<JournalContents> contents =
      bytes.size() <= kMostJournalBytes ? parse_journal(bytes) : std::nullopt;
  if (!contents || contents->header != other) return 0;
  // No order asks more than every pair; a longer journal replays only that many.
  const std::size_t n = static_cast<std::size_t>(header.item_count);
  return static_cast<int>(std::min(contents->answers.size(), n * (n - 1) / 2));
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
    for (const char c : item.own_bytes()) mix(static_cast<unsigned char>(c));
    mix(kItemEnd);
  }
  return hash;
}

std::string journal_header(const JournalHeader& header, std::string_view about) {
  std::string line(kJournalFormat);
  line += ' ';
  line += std::to_string(header.item_count);
  line += ' ';
  append_hex(line, header.hash);
  if (!header.order.empty()) line += ' ' + header.order;
  if (!about.empty()) {
    line += kAboutMark;
    line += about;
  }
  line += '\n';
  return line;
}

std::string journal_about(std::string_view list_path, const LocalTime& begun) {
  std::string about;
  for (const char c : list_path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == '\\') {
      about += "\\x";
      about += "0123456789abcdef"[byte >> 4];
      about += "0123456789abcdef"[byte & 0xF];
    } else {
      about += c;
    }
  }
  if (!about.empty()) about += ", ";
  char when[40];
  std::snprintf(when, sizeof when, "begun %04d-%02d-%02d %02d:%02d:%02d", begun.year, begun.month,
                begun.day, begun.hour, begun.minute, begun.second);
  return about + when;
}

std::string journal_file_name(const JournalHeader& header) {
  std::string name;
  append_hex(name, header.hash);
  if (!header.order.empty()) name += '.' + header.order;
  return name + ".journal";
}

std::optional<JournalContents> parse_journal(std::string_view bytes) {
  const std::size_t line_end = bytes.find('\n');
  if (line_end == std::string_view::npos) return std::nullopt;
  // What the line tells people after the mark is not matched; the part before it never holds one.
  const std::size_t mark = bytes.substr(0, line_end).find(kAboutMark);
  const std::string line =
      std::string(bytes.substr(0, mark == std::string_view::npos ? line_end : mark)) + '\n';
  const std::string_view about =
      mark == std::string_view::npos
          ? std::string_view()
          : bytes.substr(mark + kAboutMark.size(), line_end - mark - kAboutMark.size());
  if (mark != std::string_view::npos && about.empty()) return std::nullopt;
  const std::size_t count_at = kJournalFormat.size() + 1;
  if (line.substr(0, count_at) != std::string(kJournalFormat) + ' ') return std::nullopt;
  JournalHeader header;
  const char* end = line.data() + line.size();
  auto [after_count, count_error] = std::from_chars(line.data() + count_at, end, header.item_count);
  if (count_error != std::errc() || after_count == end || *after_count != ' ') return std::nullopt;
  auto [after_hash, hash_error] = std::from_chars(after_count + 1, end, header.hash, 16);
  if (hash_error != std::errc()) return std::nullopt;
  if (*after_hash == ' ') {  // an order's name: lower-case letters
    header.order.assign(after_hash + 1, end - 1);
    if (header.order.empty() ||
        header.order.find_first_not_of(kOrderNameLetters) != std::string::npos) {
      return std::nullopt;
    }
  }
  // Only the one way of writing the line is a journal: no signs, leading zeros or capitals.
  if (header.item_count < 0 || header.item_count > kItemCapacity ||
      journal_header(header) != line) {
    return std::nullopt;
  }
  const std::string_view answers = bytes.substr(line_end + 1);
  if (answers.find_first_not_of("AB") != std::string_view::npos) return std::nullopt;
  return JournalContents{header, std::string(answers), std::string(about)};
}

void start_answer_journal(JournalPlace place) {
  AnswerJournal& j = journal();
  j.file.close();
  j = AnswerJournal{};
  j.place = std::move(place);
}

void begin_answer_journal(std::span<const Text> items, std::string_view order,
                          const AnswersTaken& taken) {
  AnswerJournal& j = journal();
  if (j.place.kind == JournalPlace::Kind::off) return;
  close_at_end();  // a journal of an earlier list in this run, kept for a later one
  if (!j.problem.empty()) return;
  j.created = false;
  j.answers_taken = 0;
  j.answers_in_file = 0;
  j.header_bytes = 0;
  j.bytes_in_file = 0;
  j.unsynced = false;
  j.directory_unsynced = false;
  j.syncs = 0;
  j.last_sync = clock().monotonic();
  const JournalHeader header{static_cast<int>(items.size()), list_hash(items), std::string(order)};
  std::string list_path = last_input_path();
  if (int error = 0; !list_path.empty() && list_path.front() != '/') {
    if (const std::string here = working_directory(error); error == 0) {
      list_path = here + (here.ends_with('/') ? "" : "/") + list_path;
    }
  }
  j.about = journal_about(list_path, clock().local_time());
  std::string replay;
  j.opening = {};
  if (!find_journal_path(j, header) || !open_journal(j, header, taken, replay)) return;
  j.on = true;
  j.opening.replayed = static_cast<int>(replay.size());
  if (j.answers_in_file == 0 && j.place.kind == JournalPlace::Kind::per_list && !j.place.fresh) {
    j.opening.other_order = other_journal_order(header.order);
    j.opening.other_order_answers = other_order_answers(j, header);
  }
  // The keyboard's due work: the answers reach the disk while any wait finds no key.
  register_due_work(answer_journal_idle);
  if (!j.end_action_added) {
    add_end_action(close_at_end);
    j.end_action_added = true;
  }
  type_ahead_keys(replay);
}

// What was written is synced here only when answers keep coming for a second; otherwise by the
// key poll that wakes at the due time, so that the last pair too goes on to the menu without a
// wait.
void sync_when_due(AnswerJournal& j) {
  j.unsynced = true;
  if (sync_due(j)) {
    sync_now(j);
  } else {
    wake_key_poll_at(j.last_sync + kSyncInterval);
  }
}

void record_answer(char answer) {
  AnswerJournal& j = journal();
  if (!j.owned) return;
  ++j.answers_taken;
  if (!j.on || j.answers_taken <= j.answers_in_file) return;  // replayed: in the file already
  if (const int error = append_once(j.file, std::string_view(&answer, 1))) {
    turn_off(j, "cannot write " + j.name, error, error_reason(error, where_kept(j)));
    return;
  }
  ++j.answers_in_file;
  ++j.bytes_in_file;
  sync_when_due(j);
}

void take_back_answer() {
  AnswerJournal& j = journal();
  if (!j.owned || j.answers_taken == 0) return;
  --j.answers_taken;
  // Also after a failure turned the journal off: the next run must not replay an answer the
  // user took back.
  if (j.answers_in_file <= j.answers_taken) return;
  const std::uint64_t length = j.header_bytes + static_cast<std::uint64_t>(j.answers_taken);
  if (const int error = cut_to(j.file, length)) {
    turn_off(j, "cannot cut " + j.name, error, error_reason(error, where_kept(j)));
    return;
  }
  j.answers_in_file = j.answers_taken;
  j.bytes_in_file = length;
  if (j.on) {
    sync_when_due(j);
  } else if (sync_data(j.file) == 0) {
    j.unsynced = false;
  }
}

void answer_journal_idle() {
  AnswerJournal& j = journal();
  if (!j.on || !j.unsynced) return;
  sync_when_due(j);
}

void remove_answer_journal() {
  AnswerJournal& j = journal();
  if (!j.owned) return;
  // A journal named like the report now holds that output, whatever its length: it stays. So
  // does one that something else wrote to.
  std::uint64_t size = 0;
  if (opened_for_output(j.held) || (size_of(j.file, size) == 0 && size != j.bytes_in_file)) {
    close_at_end();
    if (j.problem.empty()) {
      j.problem = "duelsort: the answer journal " + j.name +
                  " was not removed: something else was written to it";
    }
    return;
  }
  // Removed before the lock goes, so that no other run opens it in between and finds it gone;
  // a name that another file has taken meanwhile (another run's journal) is left to it.
  const int error = remove_held(j.path, j.held);
  j.file.close();
  j.on = false;
  j.owned = false;
  if (error != 0 && error != ENOENT && error != ESTALE && j.problem.empty()) {
    j.problem =
        "duelsort: cannot remove the answer journal " + j.name + ": " + std::strerror(error);
  }
}

std::string answer_journal_problem() {
  return journal().problem;
}

std::string_view other_journal_order(std::string_view order) {
  return order.empty() ? "fewest" : "";
}

JournalOpening answer_journal_opening() {
  return journal().opening;
}

std::string answer_journal_not_kept() {
  return journal().not_kept;
}

AnswerJournalStatus answer_journal_status() {
  const AnswerJournal& j = journal();
  return {j.on, static_cast<int>(j.answers_in_file), j.syncs};
}

}  // namespace duelsort
