# Flags that every build of every target gets, read before any target is made.

# 64-bit file offsets, inode numbers and times on the systems whose default is 32 bits (i386,
# armhf): a list on XFS or an overlay can have an inode number above 2^32, which stat() could not
# give otherwise, and a date after 2038 must still be read. Where the default is 64 bits already
# they change nothing.
add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)

# The same sources give the same bytes wherever they are built: the paths that debugging data and
# __FILE__ keep are written relative to the source tree and to a fixed name for the build tree.
# The build tree may lie inside the source tree, so its map comes last and wins.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag("-ffile-prefix-map=/a=b" DUELSORT_CXX_FILE_PREFIX_MAP)
if(DUELSORT_CXX_FILE_PREFIX_MAP)
  add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
endif()

# Debian's hardening for the program, where the compiler has each: the stack protector on every
# function with an array or an address taken, probes that keep a large frame from jumping over
# the guard page, and control-flow protection (CET) on x86. Sanitizer and fuzz builds do without.
if(NOT DUELSORT_SANITIZE AND NOT DUELSORT_FUZZ)
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "DUELSORT_CXX${flag}" known)
    # An option the target does not have may be only a warning, which -Werror must not meet.
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_FLAGS -Werror)
    check_cxx_compiler_flag(${flag} ${known})
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_QUIET)
    if(${known})
      add_compile_options(${flag})
    endif()
  endforeach()

  # Checked string and memory calls in the optimised builds, unless the flags (Debian's, Ubuntu's
  # compiler defaults) choose a level already: a second definition would be a warning in every
  # compile step, an error with -Werror.
  include(CheckCXXSourceCompiles)
  foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    # The answer is kept under the flags it was found for, so that new flags are looked at anew.
    string(MD5 flags_key "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
    set(CMAKE_REQUIRED_FLAGS "${CMAKE_CXX_FLAGS_${config}}")
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles([[
#include <cstdio>
#ifdef _FORTIFY_SOURCE
#error "a level is chosen already"
#endif
int main() { return 0; }]] DUELSORT_FORTIFY_FREE_${flags_key})
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_QUIET)
    if(DUELSORT_FORTIFY_FREE_${flags_key})
      string(APPEND CMAKE_CXX_FLAGS_${config} " -D_FORTIFY_SOURCE=2")
    endif()
  endforeach()
endif()
