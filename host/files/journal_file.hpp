// The answer journal's file on the host: opened for reading and appending, one write per append,
// synced to the disk on demand, renamed aside or removed while its name still stands for it.
// Failures are errno values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/files/files.hpp"

namespace duelsort {

// Where the answer journal is kept.
struct JournalPlace {
  enum class Kind {
    off,       // nothing is read or written
    file,      // the one file `path`, whatever list is loaded
    per_list,  // one file for each list in the directory `path`
  };
  Kind kind = Kind::off;
  std::string path;
  bool state_directory = false;  // the default place: made, with its parents, when missing
  std::string base;      // a directory above it that must be there already (the home), or ""
  bool fresh = false;    // DUELSORT_JOURNAL=new: each list's journal is emptied, not replayed
  std::string unusable;  // a default place that cannot be named, and why
  std::string unusable_reason;  // the same in at most 50 characters
  std::string home;             // HOME when it is an absolute path, for telling paths short
};

// From DUELSORT_JOURNAL (`setting`): unset or empty, one file per list in
// ${XDG_STATE_HOME:-$HOME/.local/state}/duelsort (a relative XDG_STATE_HOME or HOME is passed
// over, as the base directory rules say), but none when standard input is not a terminal;
// "off", no journal; "new", the default place with each list's journal emptied (none for a
// script, as without it); an existing directory, one file per list there; anything else,
// that one file.
JournalPlace journal_place(const char* setting, const char* state_home, const char* home,
                           bool input_is_terminal = true);
// The same from the environment and standard input.
JournalPlace journal_place();

// Makes the directory `path` and any of its parents that are missing below `base` (never
// `base` itself or above it: ENOENT), each 0700 whatever the umask, and syncs the directory
// that holds each one made. 0 when it exists already.
int make_directories(const std::string& path, const std::string& base = {});

// Whether a journal or a directory of journals is the user's alone: another user's file, or one
// that group or others may write, could have been planted there.
enum class Privacy { users_own, another_users, writable_by_others };
int privacy_of(const File& file, Privacy& privacy);
int privacy_at(const std::string& directory, Privacy& privacy);  // links followed

// Whose file a journal is. One the user named is reached through any link and made as any
// file (0666 less the umask), but always readable and writable by its owner, so that the next
// run can open it. One of the program's own, in a directory of journals, is made
// 0600 and never reached through a link, which could lead its answers into another file: a
// link there gives ELOOP (EMLINK on FreeBSD).
enum class JournalFileUse { named, own };

// Opens the file at `path` for reading from its start and appending at its end. Without
// `create` a missing file gives ENOENT; with it the file must not exist yet (EEXIST) and is made
// as `use` says (0600 whatever the umask for the program's own). A FIFO or a device never blocks
// the opening; the caller tells them apart with File::is_regular(). The file is locked for this run
// while it stays open: when another run holds it, EWOULDBLOCK.
int open_for_appending(const std::string& path, bool create, File& file,
                       JournalFileUse use = JournalFileUse::named);

// Opens a list's journal in a directory of journals for reading alone (another order's, whose
// answers are counted): never through a link, never waiting on a FIFO, nothing locked.
int open_to_read(const std::string& path, File& file);

// The file's bytes from its start, at most `limit` + 1 of them, so a caller can tell that there
// were more than `limit`.
int read_from_start(File& file, std::size_t limit, std::string& bytes);

// One write(2) of all of `bytes`; after a short one the rest is tried again, so that the error
// that stopped it is the one reported (ENOSPC when a write takes nothing and tells none).
int append_once(File& file, std::string_view bytes);

// What was written so far reaches the disk (fdatasync, or fsync where it is missing).
int sync_data(File& file);

// The open file's length in bytes (fstat).
int size_of(File& file, std::uint64_t& size);

// Cuts the file to its first `length` bytes (ftruncate); appends then go on from there.
int cut_to(File& file, std::uint64_t length);

// The directory that holds `path` is synced, so that a file made or renamed there stays.
int sync_directory_of(const std::string& path);

// The name of the file `path` leads to, once symbolic links standing at its last part are
// followed (a link to a link too; a relative link from the link's directory), whether that file
// exists or not: a journal named through a link is the file the link leads to, and the link is
// never renamed or removed. ELOOP after 40 links.
int follow_links(const std::string& path, std::string& target);

// The identity of the file at `path`, links followed (stat).
int identity_at(const std::string& path, FileIdentity& identity);
// The identity of what the name `path` itself stands for, a link too (lstat): what a rename to
// that name would replace.
int name_identity_at(const std::string& path, FileIdentity& identity);

// Which standard stream the file `identity` is: 0, 1 or 2, the first of them; -1 for none.
int standard_stream_of(const FileIdentity& identity);

// rename(2) and unlink(2) of `path` only while the name stands for the file `held` (lstat):
// another file there, or a link, gives ESTALE and is left as it is, and a missing one ENOENT.
// rename replaces whatever file stood at `to`.
int rename_held(const std::string& from, const std::string& to, const FileIdentity& held);
int remove_held(const std::string& path, const FileIdentity& held);

}  // namespace duelsort
