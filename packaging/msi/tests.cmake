# The installer of one Windows target (tests/dist/CMakeLists.txt includes
# this for each): its files, and in a wine prefix of its own (the i386
# root's wine for 32-bit x86) installed, its programs run by name on faked
# dates, installed again, upgraded and removed, PATH checked after each step.
find_program(MSIEXTRACT msiextract REQUIRED)
find_program(MSIINFO msiinfo REQUIRED)
dist_test(dist.msi.${arch}.files COMMAND bash "${check}" files "${dist}" ${arch} ${PROJECT_VERSION} FIXTURES dist)
# The prefix is made by the test; 32-bit wine needs the i386 root.
set(root)
if(target_PROCESSOR STREQUAL "i686")
  set(root ${wine32_fixture})
endif()
dist_test(dist.msi.${arch} COMMAND bash "${check}" run "${dist}" ${arch} ${PROJECT_VERSION}
          ENVIRONMENT ${wine_environment_${target_PROCESSOR}} FIXTURES dist ${root})
# The PATH checks, shown to fail on what reg query would show after a step
# gone wrong: an entry left by the removal, the ';' before it left, the
# type changed; the folder twice, or last; and no PATH at all, when reg
# query wrote nothing.
if(arch STREQUAL "x86_64")
  set(outputs "${PROJECT_SOURCE_DIR}/tests/dist/fixtures/path")
  foreach(guard "removed|entry_left" "removed|stray_separator" "removed|type_changed" "installed|twice"
                "installed|appended" "removed|nothing")
    string(REPLACE "|" ";" guard "${guard}")
    list(GET guard 0 step)
    list(GET guard 1 output)
    if(output STREQUAL "nothing")
      set(after /dev/null)
      set(message "null: no PATH in what reg query wrote")
    else()
      set(after "${outputs}/${output}.txt")
      set(message "${output}.txt: PATH is '")
    endif()
    dist_test(dist.msi.path.fails_when_${output} COMMAND bash "${check}" path - - - ${step} "${outputs}/before.txt" "${after}"
              PASS "FAIL: ${step}: before.txt to ${message}")
  endforeach()
endif()
