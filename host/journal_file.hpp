// The answer journal's file on the host: opened for reading and appending, one write per append,
// synced to the disk on demand, renamed aside or removed by name. Failures are errno values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/files.hpp"

namespace duelsort {

// The DUELSORT_JOURNAL setting; "" when it is not set or empty.
std::string journal_setting();

// Opens the file at `path` for reading from its start and appending at its end. Without
// `create` a missing file gives ENOENT; with it the file must not exist yet (EEXIST) and is made
// with mode 0666 less the umask. A FIFO or a device never blocks the opening; the caller tells
// them apart with File::is_regular(). The file is locked for this run while it stays open:
// when another run holds it, EWOULDBLOCK.
int open_for_appending(const std::string& path, bool create, File& file);

// The file's bytes from its start, at most `limit` + 1 of them, so a caller can tell that there
// were more than `limit`.
int read_from_start(File& file, std::size_t limit, std::string& bytes);

// One write(2) of all of `bytes`; a short write is reported as ENOSPC, as a full disk gives it.
int append_once(File& file, std::string_view bytes);

// What was written so far reaches the disk (fdatasync).
int sync_data(File& file);

// The open file's length in bytes (fstat).
int size_of(File& file, std::uint64_t& size);

// The directory that holds `path` is synced, so that a file made or renamed there stays.
int sync_directory_of(const std::string& path);

// rename(2): replaces whatever file stood at `to`.
int rename_replacing(const std::string& from, const std::string& to);
int remove_file(const std::string& path);

}  // namespace duelsort
