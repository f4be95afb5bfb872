# Linux on arm64, dynamically linked against the C library.
set(DAYTEST_DEB_ARCH arm64)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")
