# Which of the host's optional interfaces this system has (host/process/platform.cpp uses each one found,
# and its POSIX form where it is missing). DUELSORT_PORTABLE looks for none of them, and the host
# then takes the POSIX form of every one, as on a system that has none: the program that the BSDs
# and macOS get, built and tested on Linux.
if(DUELSORT_PORTABLE)
  target_compile_definitions(duelsort_host PUBLIC DUELSORT_PORTABLE)
  message(STATUS "Portable build: POSIX forms only")
else()
  include(CheckCXXSymbolExists)
  # (symbol, headers, the macro that says it is there)
  set(DUELSORT_OPTIONAL_INTERFACES
    "eventfd|sys/eventfd.h|DUELSORT_HAVE_EVENTFD"
    "pipe2|fcntl.h,unistd.h|DUELSORT_HAVE_PIPE2"
    "fdatasync|unistd.h|DUELSORT_HAVE_FDATASYNC"
    "sigtimedwait|signal.h|DUELSORT_HAVE_SIGTIMEDWAIT"
    "posix_spawn_file_actions_addclosefrom_np|spawn.h|DUELSORT_HAVE_SPAWN_CLOSEFROM"
    "tiparm|term.h|DUELSORT_HAVE_TIPARM")
  set(CMAKE_REQUIRED_INCLUDES ${TERM_INCLUDE_DIR})
  set(CMAKE_REQUIRED_LIBRARIES ${TINFO_LIBRARY})
  set(CMAKE_REQUIRED_QUIET ON)
  foreach(interface ${DUELSORT_OPTIONAL_INTERFACES})
    string(REPLACE "|" ";" fields "${interface}")
    list(GET fields 0 symbol)
    list(GET fields 1 headers)
    list(GET fields 2 macro)
    string(REPLACE "," ";" headers "${headers}")
    check_cxx_symbol_exists(${symbol} "${headers}" ${macro})
    if(${macro})
      target_compile_definitions(duelsort_host PRIVATE ${macro})
      list(APPEND found ${symbol})
    else()
      list(APPEND missing ${symbol})
    endif()
  endforeach()
  list(JOIN found " " found)
  list(JOIN missing " " missing)
  if(NOT missing)
    set(missing "none")
  endif()
  message(STATUS "Optional interfaces found: ${found}; POSIX forms used for: ${missing}")
  unset(CMAKE_REQUIRED_INCLUDES)
  unset(CMAKE_REQUIRED_LIBRARIES)
  unset(CMAKE_REQUIRED_QUIET)
endif()
