# The reader of targets.txt, for the build, its toolchain files and the
# tests. Safe to include more than once, and in script mode.
#
# daytest_targets(VAR): the presets' names, in the table's order.
# daytest_target(NAME PREFIX): the row NAME, as PREFIX_PLATFORM, PREFIX_LIBC,
#   PREFIX_PROCESSOR, PREFIX_TRIPLE, PREFIX_DEBIAN, PREFIX_TOOLCHAIN,
#   PREFIX_TYPE, PREFIX_PACKAGES (a list of KIND:ARCH, empty for -),
#   PREFIX_CPU (the row's model, empty for -), PREFIX_CPU_PACKAGES (a list
#   of KIND:ARCH=MODEL) and PREFIX_SUMMARY in the caller's scope; a name
#   that is no row stops CMake.
# daytest_target_cpu(PREFIX PACKAGE VAR): the model that the package
#   PACKAGE (KIND:ARCH) of the row read as PREFIX promises, its own or the
#   row's.
# DAYTEST_TARGETS_FILE, set first, reads another table.
if(NOT DEFINED DAYTEST_TARGETS_FILE)
  get_filename_component(DAYTEST_TARGETS_FILE "${CMAKE_CURRENT_LIST_DIR}/../targets.txt" ABSOLUTE)
endif()

set(daytest_target_columns PLATFORM LIBC PROCESSOR TRIPLE DEBIAN TOOLCHAIN TYPE PACKAGES CPU SUMMARY)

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
      if(column MATCHES "^(PACKAGES|CPU)$")
        string(REPLACE "," ";" value "${value}")
        list(REMOVE_ITEM value -)
      endif()
      if(column STREQUAL "CPU")
        set(packages "${value}")
        list(FILTER value EXCLUDE REGEX "=")
        list(FILTER packages INCLUDE REGEX "=")
        set(${prefix}_CPU_PACKAGES "${packages}" PARENT_SCOPE)
      endif()
      set(${prefix}_${column} "${value}" PARENT_SCOPE)
    endforeach()
    return()
  endforeach()
  message(FATAL_ERROR "${DAYTEST_TARGETS_FILE}: no target '${name}'")
endfunction()

function(daytest_target_cpu prefix package var)
  set(model "${${prefix}_CPU}")
  foreach(entry IN LISTS ${prefix}_CPU_PACKAGES)
    if(entry MATCHES "^${package}=(.+)$")
      set(model "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${var} "${model}" PARENT_SCOPE)
endfunction()
