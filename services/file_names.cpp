#include "services/file_names.hpp"

#include <algorithm>
#include <cerrno>

#include "host/files/files.hpp"
#include "host/text/ascii.hpp"
#include "services/name_rules.hpp"
#include "services/runtime_errors.hpp"
#include "services/short_names.hpp"

namespace duelsort {
namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

std::vector<std::string> host_components(std::string_view path) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    if (end > start) components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

// A name the rules refuse, on its way out of the name rules' own functions.
struct NameRefused {
  int number;
};

[[noreturn]] void bad_name() {
  throw NameRefused{kBadFileName};
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_upper(x) == ascii_upper(y);
         });
}

// A part is complete: "." goes, ".." takes the part before it (typed or of the working
// directory), and what is left must hold at most one dot. `spelled` is the part as typed.
void end_part(std::string& part, std::string& spelled, FileName& name) {
  if (part.empty() || part == ".") {
  } else if (part == "..") {
    if (!name.parts.empty()) {
      name.parts.pop_back();
      name.spellings.pop_back();
    } else if (!name.host_prefix.empty()) {
      name.host_prefix.pop_back();
    } else {
      bad_name();
    }
  } else if (part.starts_with("..") || std::count(part.begin(), part.end(), '.') > 1) {
    bad_name();
  } else {
    // An empty extension is no extension: FRUIT. names FRUIT.
    if (part.back() == '.') part.pop_back();
    name.parts.push_back(part);
    name.spellings.push_back(same_ignoring_case(spelled, part) ? spelled : "");
  }
  part.clear();
  spelled.clear();
}

std::string shown_name(const FileName& name, bool with_host_prefix) {
  std::string shown = "C:";
  if (with_host_prefix) {
    for (const auto& component : name.host_prefix) shown += "\\" + component;
  }
  for (const auto& part : name.parts) shown += "\\" + part;
  if (shown.size() == 2) shown += "\\";
  return shown;
}

int typed_length(const FileName& name) {
  int length = 2;  // the drive and its colon
  for (const auto& part : name.parts) length += 1 + static_cast<int>(part.size());
  return name.parts.empty() ? 3 : length;
}

// The system would not let us look (an unsearchable directory): the name is taken as it
// stands, so that opening it reports the refusal instead of a missing file.
bool refused(FileKind kind, int error) {
  return kind == FileKind::missing && error != ENOENT && error != ENOTDIR;
}

// Whether `directory` holds an entry named `name` exactly, or the system would not say.
bool stands_there(const std::string& directory, const std::string& name) {
  int error = 0;
  const FileKind kind = file_kind(directory + name, error);
  return kind != FileKind::missing || refused(kind, error);
}

// The entry of `directory` that `part` (typed as `spelled`) names: exactly, else the first
// ignoring case, else the first whose short alias it is. A directory that cannot be listed
// can only be asked whether the part stands there as it was typed.
std::string match_in(const std::string& directory, const std::string& part,
                     const std::string& spelled) {
  if (stands_there(directory, part)) return part;
  std::vector<std::string> names;
  if (list_directory(directory, names) != 0) {
    return !spelled.empty() && stands_there(directory, spelled) ? spelled : "";
  }
  std::sort(names.begin(), names.end());
  for (const auto& entry : names) {
    if (same_ignoring_case(entry, part)) return entry;
  }
  const std::vector<std::string> aliases = short_aliases(names);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!aliases[i].empty() && same_ignoring_case(aliases[i], part)) return names[i];
  }
  return {};
}

// The name rules on a typed name, a relative one taken from `working_directory`.
FileName normalise_name(std::string_view typed, std::string_view working_directory) {
  FileName name;
  bool other_drive = false;
  std::string_view rest = typed;
  if (typed.size() >= 2 && typed[1] == ':') {
    other_drive = ascii_upper(typed[0]) != 'C';
    rest = typed.substr(2);
  }
  const bool from_root = !rest.empty() && is_separator(rest.front());
  if (!from_root) {
    // Only drive C: has a current directory.
    if (other_drive) throw NameRefused{kDeviceUnavailable};
    name.host_prefix = host_components(working_directory);
  }
  std::string part;
  std::string spelled;
  for (const char c : rest) {
    if (is_separator(c)) {
      end_part(part, spelled, name);
      continue;
    }
    if (is_bad_name_character(static_cast<unsigned char>(c))) bad_name();
    // The base keeps at most eight characters; the ninth begins the extension.
    if (c != '.' && part.size() == kMaxBaseLength && part.find('.') == std::string::npos) {
      part += '.';
    }
    part += ascii_upper(c);
    spelled += c;
  }
  end_part(part, spelled, name);
  if (typed_length(name) > kMaxFullNameLength) bad_name();
  if (other_drive) throw NameRefused{kDeviceUnavailable};
  name.full_name = shown_name(name, true);
  name.typed_name = shown_name(name, false);
  return name;
}

// The name rules on a typed name from the process's working directory.
FileName normalise_from_working_directory(std::string_view typed) {
  std::string_view rest = typed.size() >= 2 && typed[1] == ':' ? typed.substr(2) : typed;
  std::string working;
  if (rest.empty() || !is_separator(rest.front())) {
    int error = 0;
    working = working_directory(error);
    if (error != 0) throw NameRefused{kPathNotFound};
  }
  return normalise_name(typed, working);
}

// The part of a name the rules accept that reaches `entry` of `directory`: the entry itself
// where the rules keep it, else its short alias; "" when there is none.
std::string dos_part_for(const std::string& directory, const std::string& entry) {
  if (entry == "." || entry == "..") return entry;
  if (rules_keep_name(entry)) return entry;
  std::vector<std::string> names;
  if (list_directory(directory, names) != 0) return {};
  std::sort(names.begin(), names.end());
  const auto at = std::find(names.begin(), names.end(), entry);
  if (at == names.end()) return {};
  return short_aliases(names)[static_cast<size_t>(at - names.begin())];
}

}  // namespace

FileName normalise_file_name(std::string_view typed, std::string_view working_directory) {
  try {
    return normalise_name(typed, working_directory);
  } catch (const NameRefused& refused) {
    raise_error(refused.number, op::kOpen);
  }
}

FileName normalise_file_name(const Text& typed) {
  try {
    return normalise_from_working_directory(typed.bytes());
  } catch (const NameRefused& refused) {
    raise_error(refused.number, op::kOpen);
  }
}

int look_up_typed_name(std::string_view typed, std::string& host_path) {
  try {
    const HostPath where = find_host_path(normalise_from_working_directory(typed));
    host_path = where.path;
    switch (where.found) {
      case HostPath::Found::file:
        return 0;
      case HostPath::Found::missing:
        return kFileNotFound;
      case HostPath::Found::directory_missing:
        return kPathNotFound;
    }
    return kFileNotFound;
  } catch (const NameRefused& refused) {
    return refused.number;
  }
}

std::string dos_name_for(const std::string& host_path, const std::string& working_directory) {
  if (host_path.empty()) return {};
  const bool rooted = host_path.front() == '/';
  const std::string start = rooted ? "/" : working_directory + "/";
  std::string directory = start;
  std::string dos_name = rooted ? "\\" : "";
  const std::vector<std::string> components = host_components(host_path);
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string part = dos_part_for(directory, components[i]);
    if (part.empty()) return {};
    dos_name += part + (i + 1 < components.size() ? "\\" : "");
    directory += components[i] + "/";
  }
  // The rules take ".." by the name, the host by the directory it stands in, and may find
  // another spelling first: the name counts only when it reaches that very file.
  std::string found;
  if (look_up_typed_name(dos_name, found) != 0 || !same_file(found, start + host_path)) return {};
  return dos_name;
}

HostPath find_host_path(const FileName& name) {
  HostPath found;
  std::string directory = "/";
  for (const auto& component : name.host_prefix) directory += component + "/";
  for (size_t i = 0; i < name.parts.size(); ++i) {
    const std::string entry = match_in(directory, name.parts[i], name.spellings[i]);
    const bool last = i + 1 == name.parts.size();
    if (entry.empty()) {
      found.found = last ? HostPath::Found::missing : HostPath::Found::directory_missing;
      found.path = directory + name.parts[i];
      return found;
    }
    directory += entry;
    if (last) break;
    int error = 0;
    const FileKind kind = file_kind(directory, error);
    if (kind != FileKind::directory && !refused(kind, error)) {
      found.found = HostPath::Found::directory_missing;
      found.path = directory;
      return found;
    }
    directory += "/";
  }
  found.found = HostPath::Found::file;
  found.path = directory;
  return found;
}

}  // namespace duelsort
