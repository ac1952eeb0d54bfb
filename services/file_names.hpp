// Disk file names as the user types them, and where they stand on the host's file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/text.hpp"

namespace duelsort {

// A normalised disk file name. Drive C: is the host's root and its current directory the
// working directory, whose host components are kept as they stand and not counted as typed.
struct FileName {
  std::vector<std::string> host_prefix;  // what is left of the working directory's components
  std::vector<std::string> parts;        // the typed parts: upper case, at most one "." each
  // Each part as it was typed where the rules changed nothing but its case, else "": the one
  // spelling other than the upper case that a directory that cannot be listed can be asked for.
  std::vector<std::string> spellings;
  std::string full_name;   // C:\ and the parts, the way the name is shown
  std::string typed_name;  // C:\ and the typed parts only: what the rules made
};

// Raises 64 for a bad name and 68 for a drive other than C:. `working_directory` is the host
// path that a name without a leading "\" or "/" starts from.
FileName normalise_file_name(std::string_view typed, std::string_view working_directory);
// The same, from the process's working directory (76 when it cannot be told).
FileName normalise_file_name(const Text& typed);

// Where a normalised name stands on the host. Every part is looked up without regard to
// case: an exact match first, then the first case-insensitive match in name order, then the
// short aliases of the directory's names. In a directory that can be searched but not listed,
// only the upper case and the part as it was typed can be tried: any other name is missing.
struct HostPath {
  enum class Found { file, missing, directory_missing };
  Found found = Found::missing;
  std::string path;  // the file found; for a missing file, its directory and the upper-case name
};

HostPath find_host_path(const FileName& name);

// What opening `typed` for reading finds by the name rules, from the process's working
// directory, without raising: 0 with `host_path` the file, else the number that opening raises
// (64 or 68 from the rules, 53 for a missing file, 76 for a missing directory).
int look_up_typed_name(std::string_view typed, std::string& host_path);

// A name the rules accept that reaches the host file `host_path` (as Linux takes it: from the
// root, or from `working_directory`): each part as it stands where the rules keep it, else its
// short alias, a backslash between them and in front of a rooted one. "" when no such name reaches
// that very file (a directory that cannot be listed, a link that ".." climbs out of, another entry
// that a case-insensitive match finds first).
std::string dos_name_for(const std::string& host_path, const std::string& working_directory);

}  // namespace duelsort
