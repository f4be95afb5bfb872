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
