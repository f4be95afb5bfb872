# Fully static POSIX programs on Debian's musl (musl-tools, or multiarch
# musl-dev for ARM): g++ against musl's headers alone, linked through musl's
# start files and C library. The programs need nothing of the C++ runtime,
# so neither libstdc++ nor libgcc_s takes part; libgcc.a only for what GCC's
# own code may call. The target's row names the cross compiler (the host's
# own, x86_64-linux-gnu-g++, for x86-64). Each program is about 21 KiB (17
# on armhf), and 65 KiB on arm64 and ppc64el, whose linker starts every
# segment on a 64 KiB page, the gap in the file, so that they load on
# kernels with pages of 4, 16 or 64 KiB (e2e.posix.linkage checks both).
include("${CMAKE_CURRENT_LIST_DIR}/target.cmake")
set(CMAKE_SYSTEM_NAME Linux)
find_program(CMAKE_CXX_COMPILER NAMES ${DAYTEST_TARGET_TRIPLE}-g++ REQUIRED)
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
  # A static program needs no loader: qemu runs it as it stands.
  include("${CMAKE_CURRENT_LIST_DIR}/qemu.cmake")
  daytest_qemu(DAYTEST_TARGET CMAKE_CROSSCOMPILING_EMULATOR)
endif()

# musl's multiarch directories are named by the GNU triple with musl for
# gnu: aarch64-linux-musl, arm-linux-musleabihf, arm-linux-musleabi.
string(REPLACE "-gnu" "-musl" triple ${DAYTEST_TARGET_TRIPLE})
find_path(DAYTEST_MUSL_INCLUDE NAMES time.h PATHS /usr/include/${triple} NO_DEFAULT_PATH REQUIRED)
find_path(DAYTEST_MUSL_LIB NAMES crt1.o libc.a PATHS /usr/lib/${triple} NO_DEFAULT_PATH REQUIRED)
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-libgcc-file-name
                OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=crtbeginT.o
                OUTPUT_VARIABLE crtbegin OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=crtend.o
                OUTPUT_VARIABLE crtend OUTPUT_STRIP_TRAILING_WHITESPACE)

# Without -nostdinc g++ would quietly compile against glibc's headers.
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc -nostdinc++ -isystem ${DAYTEST_MUSL_INCLUDE} -isystem ${gcc_include}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -nostdlib -s")
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> \
${DAYTEST_MUSL_LIB}/crt1.o ${DAYTEST_MUSL_LIB}/crti.o ${crtbegin} <OBJECTS> -o <TARGET> \
<LINK_LIBRARIES> -L${DAYTEST_MUSL_LIB} -Wl,--start-group -lc ${libgcc} -Wl,--end-group ${crtend} \
${DAYTEST_MUSL_LIB}/crtn.o")

set(CMAKE_FIND_ROOT_PATH /usr/lib/${triple} /usr/include/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# musl reads zones otherwise than date(1), and its first clock_gettime costs
# more than the system call: our zone readers convert, the system call reads
# the clock. The programs are static, and GoogleTest is not for them.
set(DAYTEST_LOCAL_TIME zones CACHE STRING "" FORCE)
set(DAYTEST_CLOCK syscall CACHE STRING "" FORCE)
set(DAYTEST_STATIC ON)
