# Fails on any unit that sits loose at the top of host/ instead of in one of its parts.
#   cmake -DSOURCE=dir -P host_parts_check.cmake
file(GLOB loose RELATIVE ${SOURCE} ${SOURCE}/host/*.cpp ${SOURCE}/host/*.hpp)
if(loose)
  message(FATAL_ERROR "units outside host/'s parts: ${loose}")
endif()
file(GLOB parts LIST_DIRECTORIES true RELATIVE ${SOURCE}/host ${SOURCE}/host/*)
message(STATUS "host/ holds its units in ${parts}")
