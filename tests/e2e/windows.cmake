# The Windows programs in wine's cmd.exe, under a faked clock: the x86-64
# ones in the host's wine64, the 32-bit ones in an i386 root of their own
# (launchers/wine32-root.sh, launchers/wine32.sh), which the other tests
# never see.
# wine keeps its server's socket under TMPDIR: in the build tree, not /tmp.
file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/tmp")
set(wine_environment "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/wineprefix"
                     "TMPDIR=${CMAKE_CURRENT_BINARY_DIR}/tmp")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  include(wine32.cmake)
  list(APPEND wine_environment ${wine32_environment})
else()
  find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
  find_program(WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine REQUIRED)
  # Without it wine places its shared user page only after the kernel may
  # have put the heap there, and a process now and then fails to start.
  find_program(WINE_PRELOADER wine64-preloader PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
  include(faketime-host.cmake)
  list(APPEND wine_environment "WINE=${WINE}" "WINESERVER=${WINESERVER}"
       "FAKETIME_MT_LIBRARY=${FAKETIME_MT_LIBRARY}")
endif()

add_test(NAME e2e.windows.prefix COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/launchers/wine-prefix.sh")
set_tests_properties(e2e.windows.prefix PROPERTIES FIXTURES_SETUP wine FIXTURES_REQUIRED
                                                   "${wine32_fixture}" ENVIRONMENT "${wine_environment}")
daytest_tier(windows 300 e2e.windows.prefix)

# The set-up's checks, shown to fail on what they check: a prefix that a
# wineboot that fails did not make, and (in the i386 root's build) a root
# that an mmdebstrap that fails did not make, each by a stand-in.
set(fakes "${CMAKE_CURRENT_BINARY_DIR}/fakes")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  add_test(NAME e2e.windows.root.fails_when_not_made
           COMMAND bash -c "mkdir -p \"$1/bin\" && printf '#!/bin/sh\\nexit 1\\n' >\"$1/bin/mmdebstrap\" && chmod +x \"$1/bin/mmdebstrap\" && PATH=\"$1/bin:$PATH\" bash \"$0\" \"$1/root\""
                   "${CMAKE_CURRENT_SOURCE_DIR}/launchers/wine32-root.sh" "${fakes}")
  set_tests_properties(e2e.windows.root.fails_when_not_made
                       PROPERTIES PASS_REGULAR_EXPRESSION "FAIL: mmdebstrap: status 1.*FAIL: wine is not installed")
  daytest_tier(windows 60 e2e.windows.root.fails_when_not_made)
else()
  add_test(NAME e2e.windows.prefix.fails_when_not_made COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/launchers/wine-prefix.sh")
  set_tests_properties(
    e2e.windows.prefix.fails_when_not_made
    PROPERTIES ENVIRONMENT "WINE=false;WINESERVER=true;WINEPREFIX=${fakes}/prefix"
               PASS_REGULAR_EXPRESSION "FAIL: wineboot --init: status 1.*FAIL: no system.reg")
  daytest_tier(windows 60 e2e.windows.prefix.fails_when_not_made)
endif()

# cases: the case tables; host: started from the host; docs: the README's
# and the manual pages' batch examples.
foreach(mode cases host docs)
  add_test(NAME e2e.windows.${mode}
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows.sh" ${mode}
                   "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(
    e2e.windows.${mode} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}"
                                   FAIL_REGULAR_EXPRESSION "FAIL:" RESOURCE_LOCK wine)
endforeach()
daytest_tier(windows 300 e2e.windows.cases e2e.windows.host)
daytest_tier(docs 300 e2e.windows.docs)

# The checks of a whole batch file's Last Run Result, shown to fail on one
# for Task Scheduler that ends with the 1 of its match, and on one that
# looks for its job in the directory where the task starts and ends with
# EXIT /B 0, whose job does not run, whose failure it hides, and which
# shows success when dayofweek is not found; the runner's own, so shown in
# one wine.
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  add_test(NAME e2e.windows.docs.fails_on_task_status
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows.sh" docs "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
                   "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/docs_wrong")
  set_tests_properties(
    e2e.windows.docs.fails_on_task_status
    PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}" RESOURCE_LOCK wine
               PASS_REGULAR_EXPRESSION
               "FAIL: 2026-01-02: the batch file ends with errorlevel '1', not 0.*FAIL: 2026-01-02: jobs '', expected 'WEEKLY'.*FAIL: 2026-01-02: with its job failing, the batch file ends with errorlevel '0', not 1.*FAIL: 2026-01-02: without the programs on the PATH, the batch file ends with errorlevel '0'")
  daytest_tier(docs 120 e2e.windows.docs.fails_on_task_status)
endif()

# The 32-bit programs run in the i386 root, which only root can make
# (mmdebstrap, wine32.cmake): so do their tests, and those of its set-up.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set_property(TEST e2e.windows.prefix e2e.windows.cases e2e.windows.host e2e.windows.docs
               APPEND PROPERTY LABELS root)
endif()

# One file copied anywhere must run: only system DLLs may be imported.
foreach(program dayofmonth dayofweek)
  add_test(NAME e2e.windows.imports.${program}
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/checks/imports.sh" "${CMAKE_OBJDUMP}"
                   "$<TARGET_FILE:${program}>")
  daytest_tier(windows 60 e2e.windows.imports.${program})
endforeach()

# Each guard of the check, shown to fail on what it guards against: a
# program linked without -static, which imports the C++ runtime's DLLs; one
# linked without any runtime, which imports nothing; a file that objdump
# cannot read. The fixtures are built with the bare compiler, outside the
# programs' flags.
set(fixtures "${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
add_custom_command(
  OUTPUT needs_libraries.exe
  COMMAND "${CMAKE_CXX_COMPILER}" -O2 -o needs_libraries.exe "${fixtures}/needs_libraries.cpp"
  DEPENDS "${fixtures}/needs_libraries.cpp"
  VERBATIM)
# 32-bit x86 names C functions with a leading underscore.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(entry _entry)
else()
  set(entry entry)
endif()
add_custom_command(
  OUTPUT no_imports.exe
  COMMAND "${CMAKE_CXX_COMPILER}" -O2 -nostdlib -Wl,-e,${entry} -o no_imports.exe
          "${fixtures}/no_imports.cpp"
  DEPENDS "${fixtures}/no_imports.cpp"
  VERBATIM)
add_custom_target(import_fixtures ALL DEPENDS needs_libraries.exe no_imports.exe)
foreach(guard "needs_libraries|imports LIB" "no_imports|names no imported DLL")
  string(REPLACE "|" ";" guard "${guard}")
  list(GET guard 0 name)
  list(GET guard 1 message)
  add_test(NAME e2e.windows.imports.fails_on_${name}
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/checks/imports.sh" "${CMAKE_OBJDUMP}"
                   "${CMAKE_CURRENT_BINARY_DIR}/${name}.exe")
  set_tests_properties(e2e.windows.imports.fails_on_${name} PROPERTIES PASS_REGULAR_EXPRESSION
                                                                    "FAIL: .*${message}")
  daytest_tier(windows 60 e2e.windows.imports.fails_on_${name})
endforeach()
add_test(NAME e2e.windows.imports.fails_without_pe
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/checks/imports.sh" "${CMAKE_OBJDUMP}"
                 "${fixtures}/no_imports.cpp")
set_tests_properties(e2e.windows.imports.fails_without_pe PROPERTIES PASS_REGULAR_EXPRESSION
                                                                  "FAIL: .* -p .* failed")
daytest_tier(windows 60 e2e.windows.imports.fails_without_pe)

add_test(NAME e2e.windows.install
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/checks/install.sh" "${CMAKE_COMMAND}" "${CMAKE_BINARY_DIR}"
                 bin/dayofmonth.exe bin/dayofweek.exe)
set_tests_properties(e2e.windows.install PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL:")
daytest_tier(windows 60 e2e.windows.install)
