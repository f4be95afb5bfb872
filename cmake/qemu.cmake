# qemu-user for a row of targets.txt: the one command line that runs the
# row's programs, for its build's tests (CMAKE_CROSSCOMPILING_EMULATOR, the
# launchers' QEMU) and for its packages' tests. Safe to include more than
# once.
#
# daytest_qemu(PREFIX VAR [PACKAGE]): the command line as a list, for the
#   row read as PREFIX (daytest_target): qemu-PROCESSOR on the row's cpu
#   model, or on the one the package PACKAGE (KIND:ARCH) promises; empty for
#   programs that the build machine runs as they are, those of its own
#   processor linked against its C library.
#
# daytest_launcher(PREFIX VAR): the launcher of tests/e2e/launchers that runs
#   the row's programs on a faked date: faketime.sh for those that the build
#   machine runs as they are, with libfaketime preloaded; qemu-host.sh for
#   those whose clock calls qemu makes for them, with the build machine's
#   libfaketime in qemu: static programs, which load no library, and those of
#   a row whose architecture Debian has no archive of, and so no libfaketime
#   of (its debian is -: riscv64, whose programs qemu 7.2 gives no vDSO, so
#   that glibc's clock_gettime there is the system call); qemu-target.sh for
#   the others, with the target's libfaketime in the program.
include("${CMAKE_CURRENT_LIST_DIR}/targets.cmake")

function(daytest_qemu prefix var)
  set(processor "${${prefix}_PROCESSOR}")
  if(${prefix}_LIBC STREQUAL "glibc" AND processor STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
    set(${var} "" PARENT_SCOPE)
    return()
  endif()
  find_program(DAYTEST_QEMU_${processor} qemu-${processor} REQUIRED)
  set(command "${DAYTEST_QEMU_${processor}}")
  daytest_target_cpu(${prefix} "${ARGV2}" model)
  if(model)
    # The extensions that qemu gives a model beyond the processor it stands
    # for, which qemu names nowhere, go off: rv64 is to be RV64GC, the
    # extensions of Debian's riscv64 port (I, M, A, F, D, C, Zicsr and
    # Zifencei), and qemu 7.2's has the bit manipulation ones too (its
    # Zihintpause stays: its pause is a fence hint, which every RV64GC
    # runs).
    if(model STREQUAL "rv64")
      string(APPEND model ",zba=off,zbb=off,zbc=off,zbs=off")
    endif()
    # qemu reads the model before it finds that a file is no program (this
    # one): it names a model or a property that it does not know, and the
    # facilities of a model that it cannot emulate (some of s390x's), which
    # it would name on stderr at every start, where the tests see every
    # byte; those go off.
    execute_process(COMMAND "${command}" -cpu "${model}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
                    RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_VARIABLE said)
    if(said MATCHES "unable to find CPU model|Property '[^']*' not found")
      message(FATAL_ERROR "targets.txt: ${said}")
    elseif(said MATCHES "not available in the configuration: ([^\n]+)")
      string(STRIP "${CMAKE_MATCH_1}" missing)
      string(REPLACE " " "=off," missing "${missing}")
      string(APPEND model ",${missing}=off")
    endif()
    list(APPEND command -cpu "${model}")
  endif()
  if(${prefix}_LIBC STREQUAL "glibc")
    # The target's loader is the cross compiler's (/usr/TRIPLE), but it
    # would find the C library through the build machine's ld.so.cache, in
    # the multiarch package that setup installs, of another version once a
    # security update has reached one and not the other: on ppc64el every
    # program then aborts ("stack smashing detected"). The loader's own
    # libraries come first.
    set(root /usr/${${prefix}_TRIPLE})
    list(APPEND command -L ${root} -E LD_LIBRARY_PATH=${root}/lib)
  endif()
  set(${var} "${command}" PARENT_SCOPE)
endfunction()

function(daytest_launcher prefix var)
  daytest_qemu(${prefix} qemu)
  if(NOT qemu)
    set(launcher faketime.sh)
  elseif(${prefix}_LIBC STREQUAL "glibc" AND NOT ${prefix}_DEBIAN STREQUAL "-")
    set(launcher qemu-target.sh)
  else()
    set(launcher qemu-host.sh)
  endif()
  set(${var} ${launcher} PARENT_SCOPE)
endfunction()
