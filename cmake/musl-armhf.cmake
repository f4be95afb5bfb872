# Linux on 32-bit ARM with hardware floating point (armhf), fully static on
# musl (multiarch musl-dev:armhf), whose time_t has 64 bits.
set(DAYTEST_DEB_ARCH armhf)
include("${CMAKE_CURRENT_LIST_DIR}/musl.cmake")
