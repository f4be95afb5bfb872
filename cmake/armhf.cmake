# Linux on 32-bit ARM with hardware floating point (Debian's armhf: ARMv7,
# Thumb-2, VFPv3-D16), dynamically linked against the C library. The C
# library's 64-bit time_t is asked for, so that the programs read the clock
# past January 2038; glibc 2.34 and later provide it on armhf.
set(DAYTEST_DEB_ARCH armhf)
set(CMAKE_CXX_FLAGS_INIT "-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64")
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")
