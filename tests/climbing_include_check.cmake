# Fails on any include in a layer that climbs with "..": a quoted include is looked for beside
# the including file before any include root, and a path through a layer's root can climb out
# of it, so "../services/console.hpp" in host/ would reach a layer above. Every include of the
# program's own headers names its layer from the root instead.
#   cmake -DSOURCE=dir -P climbing_include_check.cmake
set(found "")
foreach(layer host services ranking)
  file(GLOB_RECURSE files ${SOURCE}/${layer}/*)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*\\.\\.")
    file(RELATIVE_PATH name ${SOURCE} ${file})
    foreach(line IN LISTS lines)
      string(APPEND found "\n  ${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that climb out of their layer's root:${found}")
endif()
message(STATUS "no include climbs out of its layer's root")
