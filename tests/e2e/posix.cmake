# The POSIX programs on faked dates (libfaketime), their linkage, their
# install and the documentation's sh and crontab examples.
add_executable(exec_empty_argv fixtures/exec_empty_argv.cpp)
target_link_libraries(exec_empty_argv PRIVATE daytest_options)
# What a launcher's -0 hands a program, which the programs do not show.
add_executable(argv_probe fixtures/argv_probe.cpp)
target_link_libraries(argv_probe PRIVATE daytest_options)

# Each kind of build has its launcher (launchers/), which runs one program on
# one date, as the row's programs need (daytest_launcher, cmake/qemu.cmake):
# the build machine's programs with libfaketime preloaded; a target's under
# qemu-user with the target's libfaketime preloaded into them; static
# programs, which load no library, under qemu-user (qemu-x86_64 for x86-64
# too) with the build machine's libfaketime in qemu, which reads the clock
# for them, and so too a target's where Debian has no libfaketime of it
# (riscv64), whose clock_gettime qemu makes through the build machine's C
# library (e2e.posix.clock_call shows the call). A build of no row (the
# checks' presets) is the build machine's own.
set(launchers "${CMAKE_CURRENT_SOURCE_DIR}/launchers")
if(DAYTEST_STATIC)
  set(linkage static)
  set(groups dates input argv zones rewrite_reads no_clock clock)
else()
  set(linkage libc)
  set(groups dates input argv zones rewrite no_clock)
endif()
include("${PROJECT_SOURCE_DIR}/cmake/qemu.cmake")
set(launcher faketime.sh)
if(DAYTEST_TARGET)
  daytest_launcher(DAYTEST_TARGET launcher)
endif()
if(launcher STREQUAL "qemu-host.sh")
  list(TRANSFORM groups REPLACE "^rewrite$" rewrite_reads)
  include(faketime-host.cmake)
  # The row's qemu, on its cpu model, for x86-64 too.
  daytest_qemu(DAYTEST_TARGET qemu)
  string(JOIN " " qemu ${qemu})
  # A clock that fails, preloaded into qemu, which reads the clock for the
  # programs: built for the build machine by its own compiler.
  find_program(HOST_CXX NAMES g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(clock_fails_source "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/clock_fails.cpp")
  set(clock_fails "${CMAKE_CURRENT_BINARY_DIR}/clock_fails_host.so")
  add_custom_command(
    OUTPUT "${clock_fails}"
    COMMAND "${HOST_CXX}" -O2 -fPIC -shared -o "${clock_fails}" "${clock_fails_source}"
    DEPENDS "${clock_fails_source}"
    VERBATIM)
  add_custom_target(clock_fails_host ALL DEPENDS "${clock_fails}")
  set(e2e_environment "LAUNCHER=${launchers}/qemu-host.sh" "QEMU=${qemu}"
                      "FAKETIME_LIBRARY=${FAKETIME_HOST_LIBRARY}" "CLOCK_FAILS_LIBRARY=${clock_fails}")
  # The clock call itself, which libfaketime fakes alike for every clock of
  # the date; shown to fail on a program that reads the coarse clock.
  set(clock_check bash "${CMAKE_CURRENT_SOURCE_DIR}/checks/clock_call.sh" "${qemu}")
  add_test(NAME e2e.posix.clock_call COMMAND ${clock_check} "$<TARGET_FILE:dayofmonth>"
                                             "$<TARGET_FILE:dayofweek>")
  add_executable(coarse_clock fixtures/coarse_clock.cpp)
  target_link_libraries(coarse_clock PRIVATE daytest_options)
  add_test(NAME e2e.posix.clock_call.fails_on_the_coarse_clock COMMAND ${clock_check}
                                                                    "$<TARGET_FILE:coarse_clock>")
  set_tests_properties(e2e.posix.clock_call PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL:")
  set_tests_properties(e2e.posix.clock_call.fails_on_the_coarse_clock
                       PROPERTIES PASS_REGULAR_EXPRESSION "FAIL: .*coarse_clock: .*expected one call of CLOCK_REALTIME")
  daytest_tier("posix;emulated" 60 e2e.posix.clock_call e2e.posix.clock_call.fails_on_the_coarse_clock)
else()
  find_library(
    FAKETIME_LIBRARY
    NAMES libfaketime.so.1
    PATH_SUFFIXES faketime REQUIRED
    DOC "libfaketime, which the end-to-end tests preload to set the date")
  # A clock that fails, preloaded like libfaketime.
  add_library(clock_fails MODULE fixtures/clock_fails.cpp)
  target_compile_options(clock_fails PRIVATE -U_TIME_BITS -U_FILE_OFFSET_BITS)
  target_link_libraries(clock_fails PRIVATE daytest_options)
  set(e2e_environment "FAKETIME_LIBRARY=${FAKETIME_LIBRARY}"
                      "CLOCK_FAILS_LIBRARY=$<TARGET_FILE:clock_fails>")
  if(launcher STREQUAL "qemu-target.sh")
    list(TRANSFORM groups REPLACE "^rewrite$" rewrite_reads)
    string(JOIN " " qemu ${CMAKE_CROSSCOMPILING_EMULATOR})
    list(APPEND e2e_environment "LAUNCHER=${launchers}/qemu-target.sh" "QEMU=${qemu}")
    # A 32-bit target's libfaketime (armhf) fakes only the 32-bit clock
    # call, and the programs make the 64-bit one: a bridge goes ahead of it.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      add_library(time64_bridge MODULE fixtures/time64_bridge.cpp)
      target_compile_options(time64_bridge PRIVATE -U_TIME_BITS -U_FILE_OFFSET_BITS)
      target_link_libraries(time64_bridge PRIVATE daytest_options)
      list(APPEND e2e_environment "TIME64_BRIDGE=$<TARGET_FILE:time64_bridge>")
    endif()
  else()
    list(APPEND e2e_environment "LAUNCHER=${launchers}/faketime.sh"
         "EXEC_EMPTY_ARGV=$<TARGET_FILE:exec_empty_argv>")
  endif()
endif()

# The tables' tier: under qemu-user, where the launcher runs one, they run
# target code emulated, for a few times as long.
if(qemu)
  set(tables posix emulated)
  set(tables_seconds 300)
else()
  set(tables posix)
  set(tables_seconds 120)
endif()

# Every run under qemu is made on the row's cpu model: a program with an
# instruction that the model lacks dies of it there, through the launcher
# that runs the programs, and runs to its end on qemu's default model, the
# same command line without -cpu. On rv64, RV64GC, an instruction of each
# extension beyond it that qemu 7.2's rv64 has, the bit manipulation ones,
# which the fixture is given by name. So too on the later model that a
# package of the row promises (deb:armhf=arm1176), through the command line
# of that package's tests, with an instruction that the fixture, given the
# model's name, knows it lacks.
if(qemu)
  add_executable(later_instruction fixtures/later_instruction.cpp)
  target_link_libraries(later_instruction PRIVATE daytest_options)
  # The status of a death by SIGILL, or by SIGFPE on s390x (the fixture
  # says why).
  set(status 132)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "s390x")
    set(status 136)
  endif()
  set(names "")
  set(extensions "")
  if(DAYTEST_TARGET_CPU STREQUAL "rv64")
    set(extensions zba zbb zbc zbs)
  endif()
  set(run "\"$LAUNCHER\" now UTC \"$0\" \"$@\" && echo \"status 0\" || echo \"status $?\"")
  # Each entry: its tests' name, the fixture's argument, the qemu command
  # line; for the row's model, and each package's.
  set(entries "")
  foreach(extension "" ${extensions})
    set(name "")
    if(extension)
      set(name ".${extension}")
    endif()
    list(APPEND entries "${name}|${extension}|${qemu}")
  endforeach()
  foreach(promise IN LISTS DAYTEST_TARGET_CPU_PACKAGES)
    string(REGEX MATCH "^([^=]+)=(.+)$" ignored "${promise}")
    daytest_qemu(DAYTEST_TARGET package_qemu ${CMAKE_MATCH_1})
    string(JOIN " " package_qemu ${package_qemu})
    string(REPLACE ":" "_" name ".${CMAKE_MATCH_1}")
    list(APPEND entries "${name}|${CMAKE_MATCH_2}|${package_qemu}")
  endforeach()
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 argument)
    list(GET entry 2 entry_qemu)
    set(environment "${e2e_environment}")
    list(FILTER environment EXCLUDE REGEX "^QEMU=")
    list(APPEND environment "QEMU=${entry_qemu}")
    add_test(NAME e2e.posix.cpu.dies_on_a_later_instruction${name}
             COMMAND bash -c "${run}" "$<TARGET_FILE:later_instruction>" ${argument})
    add_test(NAME e2e.posix.cpu.later_instruction_runs_without_cpu${name}
             COMMAND bash -c "QEMU=$(sed 's/ -cpu [^ ]*//' <<<\"$QEMU\") && ${run}" "$<TARGET_FILE:later_instruction>"
                     ${argument})
    set_tests_properties(e2e.posix.cpu.dies_on_a_later_instruction${name} PROPERTIES ENVIRONMENT "${environment}"
                         PASS_REGULAR_EXPRESSION "status ${status}\n")
    set_tests_properties(e2e.posix.cpu.later_instruction_runs_without_cpu${name}
                         PROPERTIES ENVIRONMENT "${environment}" PASS_REGULAR_EXPRESSION "status 0\n")
    list(APPEND names e2e.posix.cpu.dies_on_a_later_instruction${name}
         e2e.posix.cpu.later_instruction_runs_without_cpu${name})
  endforeach()
  daytest_tier("${tables}" 60 ${names})
endif()

# Programs that qemu runs read a rewritten zone file many times in one run
# of the date source (fixtures/reads_again.cpp), not each in a run of its
# own, which would start qemu each time.
if("rewrite_reads" IN_LIST groups)
  add_executable(reads_again fixtures/reads_again.cpp)
  target_link_libraries(reads_again PRIVATE daytest_local_date daytest_core daytest_options)
  if(DAYTEST_LOCAL_TIME STREQUAL "zones")
    target_link_libraries(reads_again PRIVATE daytest_zone_readers)
  endif()
  list(APPEND e2e_environment "READS_AGAIN=$<TARGET_FILE:reads_again>")
endif()

# The linker's own maximum page size, which the programs must keep: arm64
# kernels run with pages of 4, 16 or 64 KiB, ppc64el ones mostly with 64 KiB.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|ppc64le)$")
  set(page 65536)
else()
  set(page 4096)
endif()
# A static program is at most this many bytes: ARM code is larger, and where
# every segment starts on a 64 KiB boundary the file holds the gap too.
if(NOT DAYTEST_STATIC)
  set(largest "")
elseif(page EQUAL 65536 OR CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
  set(largest 98304)
else()
  set(largest 65536)
endif()

# A sanitized build links the sanitizer runtimes, which is the point of it.
if(NOT DAYTEST_SANITIZE)
  set(linkage_check bash "${CMAKE_CURRENT_SOURCE_DIR}/checks/linkage.sh")
  foreach(program dayofmonth dayofweek)
    add_test(NAME e2e.posix.linkage.${program} COMMAND ${linkage_check} "$<TARGET_FILE:${program}>"
                                                       ${linkage} ${page} ${largest})
  endforeach()
  # Each guard of the check, shown to fail on what it guards against: a
  # file that readelf cannot read, segments aligned for smaller pages than
  # asked, a program too large.
  add_test(NAME e2e.posix.linkage.fails_without_elf
           COMMAND ${linkage_check} "${CMAKE_CURRENT_SOURCE_DIR}/checks/linkage.sh" ${linkage} ${page})
  set(linkage_checks e2e.posix.linkage.dayofmonth e2e.posix.linkage.dayofweek e2e.posix.linkage.fails_without_elf
                     e2e.posix.linkage.fails_on_smaller_pages e2e.posix.linkage.fails_when_larger)
  add_test(NAME e2e.posix.linkage.fails_on_smaller_pages
           COMMAND ${linkage_check} "$<TARGET_FILE:dayofmonth>" ${linkage} 16777216)
  add_test(NAME e2e.posix.linkage.fails_when_larger
           COMMAND ${linkage_check} "$<TARGET_FILE:dayofmonth>" ${linkage} ${page} 1024)
  set_tests_properties(e2e.posix.linkage.fails_without_elf PROPERTIES PASS_REGULAR_EXPRESSION
                                                                      "FAIL: .*: readelf cannot read it")
  set_tests_properties(e2e.posix.linkage.fails_on_smaller_pages
                       PROPERTIES PASS_REGULAR_EXPRESSION "FAIL: .*: a segment aligned to")
  set_tests_properties(e2e.posix.linkage.fails_when_larger PROPERTIES PASS_REGULAR_EXPRESSION
                                                                      "FAIL: .* bytes, expected 1024 at most")

  # With the host's C and C++ libraries: a program that needs libstdc++ and
  # libm, the same linked static and unstripped, and an object file.
  if(linkage STREQUAL "libc" AND NOT CMAKE_CROSSCOMPILING)
    add_executable(needs_libraries fixtures/needs_libraries.cpp)
    target_link_options(needs_libraries PRIVATE -Wl,--no-as-needed -lm)
    add_executable(static_unstripped fixtures/needs_libraries.cpp)
    target_link_options(static_unstripped PRIVATE -static)
    add_library(object_file OBJECT fixtures/needs_libraries.cpp)
    set(guards
        "needs_libraries libc needs 'libstdc[+][+].so.6 libm.so.6"
        "static_unstripped libc 0 program interpreters, expected 1"
        "static_unstripped static a symbol table"
        "object_file libc no loadable segment")
    foreach(guard IN LISTS guards)
      string(REPLACE " " ";" words "${guard}")
      list(GET words 0 fixture)
      list(GET words 1 as)
      list(SUBLIST words 2 -1 message)
      list(JOIN message " " message)
      if(fixture STREQUAL "object_file")
        set(file "$<TARGET_OBJECTS:object_file>")
      else()
        set(file "$<TARGET_FILE:${fixture}>")
      endif()
      add_test(NAME e2e.posix.linkage.fails_on_${fixture}_as_${as} COMMAND ${linkage_check} "${file}"
                                                                        ${as} ${page})
      set_tests_properties(e2e.posix.linkage.fails_on_${fixture}_as_${as}
                           PROPERTIES PASS_REGULAR_EXPRESSION "FAIL: .*: ${message}")
      list(APPEND linkage_checks e2e.posix.linkage.fails_on_${fixture}_as_${as})
    endforeach()
  endif()
  daytest_tier(posix 60 ${linkage_checks})
endif()

if(DAYTEST_SANITIZE)
  # AddressSanitizer must be the first library loaded, ahead of libfaketime.
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libasan.so
                  OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND e2e_environment "PRELOAD_FIRST=${asan_runtime}" ${DAYTEST_SANITIZER_OPTIONS})
endif()
list(APPEND e2e_environment "ARGV_PROBE=$<TARGET_FILE:argv_probe>")

set(install_check bash "${CMAKE_CURRENT_SOURCE_DIR}/checks/install.sh" "${CMAKE_COMMAND}")
set(installed bin/dayofmonth bin/dayofweek share/man/man1/dayofmonth.1.gz share/man/man1/dayofweek.1.gz)
add_test(NAME e2e.posix.install COMMAND ${install_check} "${CMAKE_BINARY_DIR}" ${installed})
set_tests_properties(e2e.posix.install PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL:")
# The install check, shown to fail on an install of those files and one
# more, and on one that lacks a file it was to install.
set(stray "${CMAKE_CURRENT_BINARY_DIR}/install_stray")
add_test(NAME e2e.posix.install.stray_project
         COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/install_stray" -B "${stray}"
                 -G "${CMAKE_GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}" "-DFILES=${installed}")
set_tests_properties(e2e.posix.install.stray_project PROPERTIES FIXTURES_SETUP install_stray)
foreach(guard "a_file_more||installed and not expected: 'share/doc/daytest/stray.txt '"
              "a_file_fewer|share/doc/daytest/stray.txt share/doc/daytest/README.md|expected and not installed: 'share/doc/daytest/README.md '")
  string(REPLACE "|" ";" guard "${guard}")
  list(GET guard 0 name)
  list(GET guard 1 also)
  list(GET guard 2 message)
  separate_arguments(also)
  add_test(NAME e2e.posix.install.fails_on_${name} COMMAND ${install_check} "${stray}" ${installed} ${also})
  set_tests_properties(e2e.posix.install.fails_on_${name} PROPERTIES FIXTURES_REQUIRED install_stray
                                                                   PASS_REGULAR_EXPRESSION "FAIL: .*${message}")
endforeach()
daytest_tier(posix 60 e2e.posix.install e2e.posix.install.stray_project e2e.posix.install.fails_on_a_file_more
             e2e.posix.install.fails_on_a_file_fewer)

# A plain build makes no package's files: only a package's build.sh
# configures them (shown to fail in the lint preset, on a build configured
# as it does).
add_test(NAME e2e.posix.no_package_files COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/checks/package_files.sh"
                                                 "${CMAKE_BINARY_DIR}")
set_tests_properties(e2e.posix.no_package_files PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL:")
daytest_tier(posix 60 e2e.posix.no_package_files)

foreach(group ${groups})
  add_test(NAME e2e.posix.${group} COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/posix.sh" ${group}
                                           "$<TARGET_FILE_DIR:dayofmonth>")
  set_tests_properties(
    e2e.posix.${group}
    PROPERTIES ENVIRONMENT "${e2e_environment}" FAIL_REGULAR_EXPRESSION "FAIL:")
  daytest_tier("${tables}" ${tables_seconds} e2e.posix.${group})
endforeach()

# The tables as an ordinary user runs them (the quick tier): where the
# tests run as root, the dates again as nobody (uid 65534), whose faked
# runs can have their mount namespaces only inside a user namespace
# (checks/as_a_user.sh).
if(linkage STREQUAL "libc" AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME e2e.posix.dates.as_a_user
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/checks/as_a_user.sh" dates "$<TARGET_FILE_DIR:dayofmonth>")
  set_tests_properties(e2e.posix.dates.as_a_user PROPERTIES ENVIRONMENT "${e2e_environment}" FAIL_REGULAR_EXPRESSION
                                                            "FAIL:")
  daytest_tier(posix 120 e2e.posix.dates.as_a_user)
endif()

# The check that a program wrote nothing, shown to fail on every row of the
# dates: the programs built again, each with one byte written to standard
# output, or to standard error, and otherwise the same.
foreach(stream "stdout|1|wrote 1 bytes to stdout, 0 to stderr" "stderr|2|wrote 0 bytes to stdout, 1 to stderr")
  string(REPLACE "|" ";" stream "${stream}")
  list(GET stream 0 name)
  list(GET stream 1 descriptor)
  list(GET stream 2 message)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/writes_to_${name}")
  foreach(program dayofmonth dayofweek)
    set(fixture writes_to_${name}_${program})
    add_executable(${fixture} "${PROJECT_SOURCE_DIR}/${program}/${program}.cpp" fixtures/writes_a_byte.cpp)
    target_link_libraries(${fixture} PRIVATE daytest_core daytest_platform daytest_options)
    target_compile_definitions(${fixture} PRIVATE WRITES_TO=${descriptor})
    set_target_properties(${fixture} PROPERTIES OUTPUT_NAME ${program} RUNTIME_OUTPUT_DIRECTORY "${dir}")
  endforeach()
  add_test(NAME e2e.posix.dates.fails_on_writes_to_${name}
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/posix.sh" dates "${dir}")
  # Every row fails, and on the byte alone: the status is the program's.
  set_tests_properties(
    e2e.posix.dates.fails_on_writes_to_${name}
    PROPERTIES ENVIRONMENT "${e2e_environment}" PASS_REGULAR_EXPRESSION "FAIL: .*: ${message}"
               FAIL_REGULAR_EXPRESSION "FAIL: .*: status|[1-9][0-9]* passed,")
  daytest_tier("${tables}" ${tables_seconds} e2e.posix.dates.fails_on_writes_to_${name})
endforeach()

# The README's and the manual pages' sh, crontab and systemd examples, with the
# faked date that only a dynamically linked, unsanitized program takes, and
# the host's: the shell, cron and the unit's condition start them with no
# emulator.
if(linkage STREQUAL "libc" AND NOT DAYTEST_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  find_program(CRON cron PATHS /usr/sbin REQUIRED)
  foreach(mode sh crontab systemd make count)
    add_test(NAME e2e.docs.${mode}
             COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/docs.sh" ${mode}
                     "$<TARGET_FILE_DIR:dayofmonth>" "${PROJECT_SOURCE_DIR}")
    set_tests_properties(e2e.docs.${mode} PROPERTIES ENVIRONMENT "${e2e_environment};CRON=${CRON}"
                                                     FAIL_REGULAR_EXPRESSION "FAIL:")
    daytest_tier(docs 120 e2e.docs.${mode})
  endforeach()
  # cron runs a job as the user of its crontab, which it becomes through
  # setgroups: an ordinary user's namespace, which maps one user, cannot.
  set_property(TEST e2e.docs.crontab APPEND PROPERTY LABELS root)
  # How the number is read: one statement, the manual page's, in every text
  # that says it in full, and true of the programs; the README says it in
  # short, and its examples are true too.
  set(docs "${PROJECT_SOURCE_DIR}")
  set(rule bash "${CMAKE_CURRENT_SOURCE_DIR}/docs.sh" rule "$<TARGET_FILE_DIR:dayofmonth>" "${docs}")
  add_test(NAME e2e.docs.rule
           COMMAND ${rule} "${docs}/dayofmonth/dayofmonth.1" "${docs}/dayofweek/dayofweek.1"
                   "${docs}/packaging/windows/README.TXT" "${docs}/packaging/dos/DETAILS.TXT" -- "${docs}/README.md")
  set_tests_properties(e2e.docs.rule PROPERTIES ENVIRONMENT "${e2e_environment}" FAIL_REGULAR_EXPRESSION
                                                "FAIL:")
  daytest_tier(docs 60 e2e.docs.rule)
  # Each of its checks, shown to fail on what it guards against: a text in
  # other words, with an example that is false, which is false in short
  # too; a first text without the statement; a statement that leaves a byte out and names one the test
  # does not know.
  set(fixtures "${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
  set(guards
      "other_words|${docs}/dayofmonth/dayofmonth.1|${fixtures}/rule_other_words.txt|rule_other_words.txt: not the statement of dayofmonth.1"
      "false_example|${docs}/dayofmonth/dayofmonth.1|${fixtures}/rule_other_words.txt|rule_other_words.txt: '1 5' does not mean 15"
      "short_false_example|${docs}/dayofmonth/dayofmonth.1|--|${fixtures}/rule_other_words.txt|rule_other_words.txt: '1 5' does not mean 15"
      "no_statement|${fixtures}/rule_other_words.txt|rule_other_words.txt: not one statement"
      "byte_left_out|${fixtures}/rule_wrong.md|rule_wrong.md: 0x0b before 15 on the 15th: status 1, as the statement reads 0"
      "unknown_name|${fixtures}/rule_wrong.md|rule_wrong.md: 'no-break spaces' names no byte")
  foreach(guard IN LISTS guards)
    string(REPLACE "|" ";" guard "${guard}")
    list(GET guard 0 name)
    list(SUBLIST guard 1 -1 rest)
    list(POP_BACK rest message)
    add_test(NAME e2e.docs.rule.fails_on_${name} COMMAND ${rule} ${rest})
    set_tests_properties(e2e.docs.rule.fails_on_${name} PROPERTIES ENVIRONMENT "${e2e_environment}"
                                                                   PASS_REGULAR_EXPRESSION "FAIL: .*${message}")
    daytest_tier(docs 60 e2e.docs.rule.fails_on_${name})
  endforeach()

  # The case tables' reader and the closing count that every runner shares
  # (lib/lib.sh), once, here: shown to fail on a table with no row, on a
  # row not of the form (a time without seconds), and on a run with no
  # check.
  set(guards "no_row|${fixtures}/table_no_row.txt|table_no_row.txt: no row"
             "malformed_row|${fixtures}/table_malformed_row.txt|not a row: 2026-03-15 12:00 UTC"
             "no_check||no check ran")
  foreach(guard IN LISTS guards)
    string(REPLACE "|" ";" guard "${guard}")
    list(GET guard 0 name)
    list(GET guard 1 table)
    list(GET guard 2 message)
    add_test(NAME e2e.lib.fails_on_${name}
             COMMAND bash -c ". \"$0\" && { [ -z \"$1\" ] || read_cases \"$1\" :; } && finish"
                     "${CMAKE_CURRENT_SOURCE_DIR}/lib/lib.sh" "${table}")
    set_tests_properties(e2e.lib.fails_on_${name} PROPERTIES PASS_REGULAR_EXPRESSION "FAIL: .*${message}")
    daytest_tier(posix 60 e2e.lib.fails_on_${name})
  endforeach()

  # A check that calls a command that is not there fails, shown on one.
  add_test(NAME e2e.lib.fails_on_missing_command
           COMMAND bash -c ". \"$0\" && daytest_no_such_check && pass && finish" "${CMAKE_CURRENT_SOURCE_DIR}/lib/lib.sh")
  set_tests_properties(e2e.lib.fails_on_missing_command PROPERTIES PASS_REGULAR_EXPRESSION
                                                                  "FAIL: daytest_no_such_check: command not found")
  daytest_tier(posix 60 e2e.lib.fails_on_missing_command)
  # The examples' checks, each shown to fail on an example that is wrong in
  # its way (fixtures/docs_wrong): an sh line whose status is 1 on the days
  # it does nothing, one that prints what its comment does not say, one that
  # does not do what its comment means, and one whose meaning the test does
  # not know; a recipe whose $ make reads itself, and one that stops at the
  # match in make's POSIX mode; a unit that systemd-analyze does not verify,
  # and a timer that does not start it every day.
  set(guards
      "status|sh|monthly-backup: status 1, a failure where it ends a script"
      "output|sh|prints 0: printed '1'"
      "meaning|sh|Weekdays, but not on the 31st: the job did not run"
      "unknown_meaning|sh|no meaning that the test knows.*Every other Tuesday"
      "single_dollar|make|wrote to stderr: .*Illegal number"
      "posix_mode|make|make in its .POSIX: mode: status 2"
      "unit_unknown_type|systemd|systemd-analyze verify weekly-report.service weekly-report.timer: .*oneshoot"
      "weekly_timer|systemd|weekly-report.timer: OnCalendar=Mon .*, not once on each day in turn")
  foreach(guard IN LISTS guards)
    string(REPLACE "|" ";" guard "${guard}")
    list(GET guard 0 name)
    list(GET guard 1 mode)
    list(GET guard 2 message)
    add_test(NAME e2e.docs.${mode}.fails_on_${name}
             COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/docs.sh" ${mode} "$<TARGET_FILE_DIR:dayofmonth>"
                     "${fixtures}/docs_wrong")
    set_tests_properties(e2e.docs.${mode}.fails_on_${name} PROPERTIES ENVIRONMENT "${e2e_environment}"
                                                                      PASS_REGULAR_EXPRESSION "FAIL: .*${message}")
    daytest_tier(docs 60 e2e.docs.${mode}.fails_on_${name})
  endforeach()
endif()
