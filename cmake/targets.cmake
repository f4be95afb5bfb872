# The reader of targets.txt, for the build, its toolchain files and the
# tests, of the grammar that its head says (scripts/targets.sh is the
# scripts' reader). Safe to include more than once, and in script mode.
#
# daytest_targets(VAR): the presets' names, in the table's order.
# daytest_target_columns(VAR): the header's names of the columns.
# daytest_target(NAME PREFIX): the row NAME, each column as PREFIX_COLUMN,
#   the header's name in upper case (PREFIX_PLATFORM, PREFIX_LIBC,
#   PREFIX_PROCESSOR...), in the caller's scope; PREFIX_PACKAGES a list of
#   KIND:ARCH (empty for -), PREFIX_CPU the row's model (empty for -) and
#   PREFIX_CPU_PACKAGES a list of KIND:ARCH=MODEL. A name that is no row
#   stops CMake.
# daytest_target_field(NAME COLUMN VAR): the row NAME's word in COLUMN as
#   the table has it; a column that the header does not name stops CMake.
# daytest_target_cpu(PREFIX PACKAGE VAR): the model that the package
#   PACKAGE (KIND:ARCH) of the row read as PREFIX promises, its own or the
#   row's.
# A table that is not of the grammar stops CMake, with the file and line.
# DAYTEST_TARGETS_FILE, set first, reads another table.
if(NOT DEFINED DAYTEST_TARGETS_FILE)
  get_filename_component(DAYTEST_TARGETS_FILE "${CMAKE_CURRENT_LIST_DIR}/../targets.txt" ABSOLUTE)
endif()

# The functions run under the policies in force where they are defined:
# the project's, set here for script mode (cmake -P) too. Under CMP0007
# empty elements of a list count, so that each line keeps its number.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# daytest_target_refuse(NUMBER WHY [LINE]): stops CMake on the table's line.
function(daytest_target_refuse number why)
  set(line "")
  if(ARGC GREATER 2)
    set(line ": '${ARGV2}'")
  endif()
  message(FATAL_ERROR "${DAYTEST_TARGETS_FILE}:${number}: ${why}${line}")
endfunction()

# daytest_target_table(): the whole table, checked, in the caller's scope:
# daytest_table_columns, the header's names; daytest_table_rows, the rows'
# names; daytest_table_ROW_COLUMN, each word.
function(daytest_target_table)
  file(READ "${DAYTEST_TARGETS_FILE}" content)
  # The bytes that no line may hold, first, since a list would split a
  # line at a semicolon: any but printable ASCII and the line ends, and
  # those that a CMake list or a JSON string takes for its own.
  if(content MATCHES "[^\n -~]|[\";[\\]|]")
    string(REGEX MATCH "^[\n !#-:<-Z^-~]*" before "${content}")
    string(REGEX MATCHALL "\n" ends "${before}")
    list(LENGTH ends number)
    math(EXPR number "${number} + 1")
    string(LENGTH "${before}" at)
    string(SUBSTRING "${content}" ${at} 1 byte)
    if(byte STREQUAL "\t")
      daytest_target_refuse(${number} "a tab: words are parted by spaces")
    elseif(byte MATCHES "[\";[\\]|]")
      daytest_target_refuse(${number} "a double quote, semicolon, backslash or square bracket")
    endif()
    daytest_target_refuse(${number} "a byte that is not printable ASCII")
  endif()
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  set(columns)
  set(rows)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    elseif(line MATCHES "^ ")
      daytest_target_refuse(${number} "a line that begins with a space" "${line}")
    elseif(line MATCHES " $")
      daytest_target_refuse(${number} "a line that ends with a space" "${line}")
    endif()
    string(REGEX MATCHALL "[^ ]+" fields "${line}")
    list(LENGTH fields count)
    if(NOT columns)
      # The header: the columns' names, the row's own first.
      foreach(field IN LISTS fields)
        if(NOT field MATCHES "^[a-z]+$")
          daytest_target_refuse(${number} "a column's name is a word of a to z, not '${field}'" "${line}")
        endif()
      endforeach()
      list(GET fields 0 first)
      if(NOT first STREQUAL "preset")
        daytest_target_refuse(${number} "the header's first column is preset" "${line}")
      endif()
      set(columns "${fields}")
      set(width ${count})
      continue()
    endif()
    list(GET fields 0 name)
    if(NOT count EQUAL width)
      daytest_target_refuse(${number} "${count} words, and the header names ${width} columns" "${line}")
    elseif(NOT name MATCHES "^[a-z0-9][a-z0-9_-]*$")
      daytest_target_refuse(${number} "a preset's name is of a to z, 0 to 9, _ and -, not '${name}'" "${line}")
    endif()
    list(APPEND rows "${name}")
    foreach(column field IN ZIP_LISTS columns fields)
      set(daytest_table_${name}_${column} "${field}" PARENT_SCOPE)
    endforeach()
  endforeach()
  if(NOT columns)
    message(FATAL_ERROR "${DAYTEST_TARGETS_FILE}: no header line, which names the columns")
  endif()
  set(daytest_table_columns "${columns}" PARENT_SCOPE)
  set(daytest_table_rows "${rows}" PARENT_SCOPE)
endfunction()

function(daytest_targets var)
  daytest_target_table()
  set(${var} "${daytest_table_rows}" PARENT_SCOPE)
endfunction()

function(daytest_target_columns var)
  daytest_target_table()
  set(${var} "${daytest_table_columns}" PARENT_SCOPE)
endfunction()

function(daytest_target_field name column var)
  daytest_target_table()
  if(NOT name IN_LIST daytest_table_rows)
    message(FATAL_ERROR "${DAYTEST_TARGETS_FILE}: no target '${name}'")
  elseif(NOT column IN_LIST daytest_table_columns)
    message(FATAL_ERROR "${DAYTEST_TARGETS_FILE}: no column '${column}'")
  endif()
  set(${var} "${daytest_table_${name}_${column}}" PARENT_SCOPE)
endfunction()

function(daytest_target name prefix)
  daytest_target_table()
  if(NOT name IN_LIST daytest_table_rows)
    message(FATAL_ERROR "${DAYTEST_TARGETS_FILE}: no target '${name}'")
  endif()
  foreach(column IN LISTS daytest_table_columns)
    set(value "${daytest_table_${name}_${column}}")
    string(TOUPPER "${column}" variable)
    if(column MATCHES "^(packages|cpu)$")
      string(REPLACE "," ";" value "${value}")
      list(REMOVE_ITEM value -)
    endif()
    if(column STREQUAL "cpu")
      set(packages "${value}")
      list(FILTER value EXCLUDE REGEX "=")
      list(FILTER packages INCLUDE REGEX "=")
      set(${prefix}_CPU_PACKAGES "${packages}" PARENT_SCOPE)
    endif()
    set(${prefix}_${variable} "${value}" PARENT_SCOPE)
  endforeach()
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

cmake_policy(POP)
