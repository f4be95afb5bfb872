# The Windows programs in wine's cmd.exe, under a faked clock.
find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
find_program(WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine REQUIRED)
include(faketime-host.cmake)

set(wine_environment "WINE=${WINE}" "WINESERVER=${WINESERVER}"
                     "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/wineprefix"
                     "FAKETIME_MT_LIBRARY=${FAKETIME_MT_LIBRARY}")

add_test(NAME e2e.windows.prefix COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/wine-prefix.sh")
set_tests_properties(e2e.windows.prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT
                                                   "${wine_environment}")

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

# One file copied anywhere must run: only system DLLs may be imported.
foreach(program dayofmonth dayofweek)
  add_test(NAME e2e.windows.imports.${program}
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/imports.sh" "${CMAKE_OBJDUMP}"
                   "$<TARGET_FILE:${program}>")
endforeach()

# The check must fail when objdump fails or shows no import at all.
add_test(NAME e2e.windows.imports.fails_without_objdump
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/imports.sh" false "$<TARGET_FILE:dayofmonth>")
add_test(NAME e2e.windows.imports.fails_without_imports
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/imports.sh" "${CMAKE_OBJDUMP}"
                 "${CMAKE_CURRENT_SOURCE_DIR}/imports.sh")
set_tests_properties(e2e.windows.imports.fails_without_objdump
                     e2e.windows.imports.fails_without_imports PROPERTIES PASS_REGULAR_EXPRESSION "FAIL:")

add_test(NAME e2e.windows.install
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/install.sh" "${CMAKE_COMMAND}" "${CMAKE_BINARY_DIR}"
                 bin/dayofmonth.exe bin/dayofweek.exe)
set_tests_properties(e2e.windows.install PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL:")
