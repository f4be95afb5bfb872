# Windows console programs for 32-bit x86 (Windows 7 to 10 in 32-bit form),
# cross-built with mingw-w64 (Debian's g++-mingw-w64-i686).
set(DAYTEST_WINDOWS_PROCESSOR i686)
include("${CMAKE_CURRENT_LIST_DIR}/windows.cmake")
