# arm64, whose programs (the unit tests) run under qemu-user. The loader and the C library they
# run with are the multiarch ones (libc6:arm64, libstdc++6:arm64), a matched pair: the cross
# toolchain's loader with the multiarch C library hangs every fork.
set(DUELSORT_TRIPLE aarch64-linux-gnu)
set(DUELSORT_PROCESSOR aarch64)
set(DUELSORT_MULTIARCH aarch64-linux-gnu)
set(DUELSORT_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
