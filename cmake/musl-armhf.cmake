# Linux on 32-bit ARM with hardware floating point (armhf), fully static on
# musl (multiarch musl-dev:armhf), whose time_t has 64 bits.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(DAYTEST_CROSS_TRIPLE arm-linux-gnueabihf)
set(DAYTEST_MUSL_TRIPLE arm-linux-musleabihf)
set(DAYTEST_QEMU qemu-arm)
set(DAYTEST_DEB_ARCH armhf)
include("${CMAKE_CURRENT_LIST_DIR}/musl.cmake")
