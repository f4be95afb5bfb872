# targets.txt as the build reads it (cmake/targets.cmake), on stdout: one
# field a line, ROW COLUMN=VALUE, which lint.sh compares with the scripts'
# reading (scripts/targets.sh).
#   cmake [-DDAYTEST_TARGETS_FILE=TABLE] -P tests/lint/targets.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/targets.cmake")
daytest_targets(rows)
daytest_target_columns(columns)
set(reading "")
foreach(row IN LISTS rows)
  foreach(column IN LISTS columns)
    daytest_target_field(${row} ${column} value)
    string(APPEND reading "${row} ${column}=${value}\n")
  endforeach()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo_append "${reading}")
