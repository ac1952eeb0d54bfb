# i386 (32-bit x86), whose programs an x86-64 machine runs natively.
set(DUELSORT_TRIPLE i686-linux-gnu)
set(DUELSORT_PROCESSOR i686)
set(DUELSORT_MULTIARCH i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
