# Linux on arm64, fully static on musl (multiarch musl-dev:arm64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DAYTEST_CROSS_TRIPLE aarch64-linux-gnu)
set(DAYTEST_MUSL_TRIPLE aarch64-linux-musl)
set(DAYTEST_QEMU qemu-aarch64)
set(DAYTEST_DEB_ARCH arm64)
include("${CMAKE_CURRENT_LIST_DIR}/musl.cmake")
