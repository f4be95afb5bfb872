# MS-DOS .COM programs from the host's GCC: real-mode code for a 386 or later
# (-m16 emits 32-bit instructions with size prefixes), freestanding, no C or
# C++ runtime, linked by daytest/dos/com.ld.
include("${CMAKE_CURRENT_LIST_DIR}/target.cmake")
set(CMAKE_SYSTEM_NAME Generic)

find_program(CMAKE_CXX_COMPILER NAMES g++ REQUIRED)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-pic -fno-pie -fno-stack-protector \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics \
-mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
