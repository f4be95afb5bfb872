# The DOS programs in DOSBox, under a faked clock.
find_program(DOSBOX dosbox REQUIRED)
include(faketime-host.cmake)

# cases: the case tables; docs: the README's and the manual pages' batch
# examples.
foreach(mode cases docs)
  add_test(NAME e2e.dos.${mode} COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/dos.sh" ${mode}
                                        "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(e2e.dos.${mode} PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL:" ENVIRONMENT
                                                  "FAKETIME_MT_LIBRARY=${FAKETIME_MT_LIBRARY}")
endforeach()
daytest_tier(dos 120 e2e.dos.cases)
daytest_tier(docs 60 e2e.dos.docs)

# The size limit is the linker script's to enforce; this shows it held.
foreach(name DAYOFMON DAYOFWEE)
  add_test(NAME e2e.dos.size.${name}
           COMMAND bash -c "size=$(stat -c %s \"$0\") && echo \"$0: $size bytes\" && [ $size -le 1024 ]"
                   "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.COM")
  daytest_tier(dos 60 e2e.dos.size.${name})
endforeach()

add_test(NAME e2e.dos.install COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/checks/install.sh" "${CMAKE_COMMAND}"
                                      "${CMAKE_BINARY_DIR}" dos/DAYOFMON.COM dos/DAYOFWEE.COM)
set_tests_properties(e2e.dos.install PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL:")
daytest_tier(dos 60 e2e.dos.install)

# The guard that ends the programs on the CPUs before the 386, whose FLAGS an
# emulator models (checks/dos_cpu.py): one test for each of its tests, by
# Debian's python3, which holds python3-unicorn and python3-capstone (a
# python3 earlier on PATH may not). The names are read from the file.
find_program(DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(cpu_check "${CMAKE_CURRENT_SOURCE_DIR}/checks/dos_cpu.py")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${cpu_check}")
file(STRINGS "${cpu_check}" cpu_tests REGEX "^    def test_[a-z0-9_]+\\(")
list(TRANSFORM cpu_tests REPLACE "^    def test_([a-z0-9_]+)\\(.*" "\\1")
if(NOT cpu_tests)
  message(FATAL_ERROR "${cpu_check}: no test found")
endif()
foreach(test ${cpu_tests})
  add_test(NAME e2e.dos.cpu.${test} COMMAND "${DEBIAN_PYTHON3}" -B "${cpu_check}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
                                            CpuGuard.test_${test})
  daytest_tier(dos 60 e2e.dos.cpu.${test})
endforeach()
