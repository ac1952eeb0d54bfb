// Short aliases for host names that the disk name rules cannot hold, so that every host file and
// directory can be reached by a name the rules accept: "Documents" is DOCUME~1,
// "holiday-destinations.txt" is HOLIDA~1.TXT.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace duelsort {

// Whether the name rules give `host_name`, typed as one part, back unchanged apart from case.
bool rules_keep_name(std::string_view host_name);

// The upper-case alias stem: the first six characters of the base (all but the last extension)
// that the rules allow, with blanks and dots left out.
std::string alias_stem(std::string_view host_name);

// The alias of each of `names` (the entries of one directory, in name order): "" for a name the
// rules keep, else the stem, "~" and its number among the names sharing that stem, and a dot and
// up to three allowed characters of the last extension when there are any. A number whose alias
// is already a name of the directory, or another's alias, is passed over.
std::vector<std::string> short_aliases(const std::vector<std::string>& names);

}  // namespace duelsort
