# The reader of targets.txt, for the build, its toolchain files and the
# tests. Safe to include more than once, and in script mode.
#
# daytest_targets(VAR): the presets' names, in the table's order.
# daytest_target(NAME PREFIX): the row NAME, as PREFIX_PLATFORM, PREFIX_LIBC,
#   PREFIX_PROCESSOR, PREFIX_TRIPLE, PREFIX_DEBIAN, PREFIX_TOOLCHAIN,
#   PREFIX_TYPE, PREFIX_PACKAGES (a list of KIND:ARCH) and PREFIX_SUMMARY in
#   the caller's scope; a name that is no row stops CMake.
# DAYTEST_TARGETS_FILE, set first, reads another table.
if(NOT DEFINED DAYTEST_TARGETS_FILE)
  get_filename_component(DAYTEST_TARGETS_FILE "${CMAKE_CURRENT_LIST_DIR}/../targets.txt" ABSOLUTE)
endif()

set(daytest_target_columns PLATFORM LIBC PROCESSOR TRIPLE DEBIAN TOOLCHAIN TYPE PACKAGES SUMMARY)

# daytest_target_rows(VAR): the table's rows, comments and blank lines left
# out.
function(daytest_target_rows var)
  file(STRINGS "${DAYTEST_TARGETS_FILE}" rows REGEX "^[^# ]")
  set(${var} "${rows}" PARENT_SCOPE)
endfunction()

function(daytest_targets var)
  daytest_target_rows(rows)
  set(names)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^[^ ]+" name "${row}")
    list(APPEND names ${name})
  endforeach()
  set(${var} ${names} PARENT_SCOPE)
endfunction()

function(daytest_target name prefix)
  daytest_target_rows(rows)
  foreach(row IN LISTS rows)
    # Word by word; the summary is what is left.
    if(NOT row MATCHES "^([^ ]+) +(.*)$" OR NOT CMAKE_MATCH_1 STREQUAL name)
      continue()
    endif()
    set(rest "${CMAKE_MATCH_2}")
    foreach(column IN LISTS daytest_target_columns)
      if(column STREQUAL "SUMMARY")
        set(value "${rest}")
      elseif(rest MATCHES "^([^ ]+) +(.+)$")
        set(value "${CMAKE_MATCH_1}")
        set(rest "${CMAKE_MATCH_2}")
      else()
        message(FATAL_ERROR "${DAYTEST_TARGETS_FILE}: the row ${name} has no ${column}")
      endif()
      if(column STREQUAL "PACKAGES")
        string(REPLACE "," ";" value "${value}")
      endif()
      set(${prefix}_${column} "${value}" PARENT_SCOPE)
    endforeach()
    return()
  endforeach()
  message(FATAL_ERROR "${DAYTEST_TARGETS_FILE}: no target '${name}'")
endfunction()
