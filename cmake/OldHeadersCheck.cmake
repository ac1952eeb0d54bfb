# Compiles every host source against headers that declare terminfo and poll as other systems do
# (old-headers/: char* terminfo names as in ncurses 5.7, a 32-bit nfds_t), with the POSIX forms
# only and every warning an error, so that code which builds only with Linux's declarations is
# seen here. Syntax only: nothing is linked.
#   cmake -DSOURCE=<repository> [-DCOMPILER=c++] -P cmake/OldHeadersCheck.cmake
if(NOT SOURCE)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<repository> [-DCOMPILER=c++] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
if(NOT COMPILER)
  set(COMPILER c++)
endif()
file(GLOB_RECURSE sources ${SOURCE}/host/*.cpp)
set(failed "")
foreach(source ${sources})
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wconversion
      -Wsign-conversion -Wshadow -Wold-style-cast -Werror -DDUELSORT_PORTABLE
      -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64
      -I${CMAKE_CURRENT_LIST_DIR}/old-headers -I${SOURCE} ${source}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message("${errors}")
    list(APPEND failed ${source})
  endif()
endforeach()
list(LENGTH sources count)
if(failed)
  message(FATAL_ERROR "host/ does not compile against the other systems' declarations: ${failed}")
endif()
message(STATUS "host/: ${count} sources compile against the other systems' declarations")
