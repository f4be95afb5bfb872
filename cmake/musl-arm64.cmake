# Linux on arm64, fully static on musl (multiarch musl-dev:arm64).
set(DAYTEST_DEB_ARCH arm64)
include("${CMAKE_CURRENT_LIST_DIR}/musl.cmake")
