# Linux on arm64, dynamically linked against the C library.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DAYTEST_CROSS_TRIPLE aarch64-linux-gnu)
set(DAYTEST_QEMU qemu-aarch64)
set(DAYTEST_DEB_ARCH arm64)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")
