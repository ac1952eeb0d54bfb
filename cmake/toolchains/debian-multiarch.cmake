# A build for another of Debian's architectures with its cross compiler and the libraries of that
# architecture installed beside the machine's own (multiarch: dpkg --add-architecture, then
# libncurses-dev:ARCH libgtest-dev:ARCH; tools/install-deps i386 or arm64). The file that includes
# this one sets DUELSORT_TRIPLE (the GNU triple, as in /usr/lib/TRIPLE), DUELSORT_PROCESSOR and
# DUELSORT_MULTIARCH (the libraries' directory), and DUELSORT_EMULATOR where the machine cannot run
# the target's programs by itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DUELSORT_PROCESSOR})
set(CMAKE_C_COMPILER ${DUELSORT_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DUELSORT_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${DUELSORT_MULTIARCH})
# Libraries and headers of the target only; programs (python3, tmux, gzip) are the machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${DUELSORT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
find_program(CMAKE_OBJCOPY ${DUELSORT_TRIPLE}-objcopy)
find_program(CMAKE_STRIP ${DUELSORT_TRIPLE}-strip)
if(DUELSORT_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DUELSORT_EMULATOR})
endif()
