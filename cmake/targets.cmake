# The reader of targets.txt, for the build, its toolchain files and the
# tests; scripts/targets.sh is the scripts' reader of the same grammar (the
# head of targets.txt says it), and the lint preset shows that the two see
# the same table. Safe to include more than once, and in script mode.
#
# daytest_targets(VAR): the presets' names, in the table's order.
# daytest_target_columns(VAR): the header's names of the columns.
# daytest_target(NAME PREFIX): the row NAME, each column as PREFIX_COLUMN,
#   the header's name in upper case (PREFIX_PLATFORM, PREFIX_LIBC,
#   PREFIX_PROCESSOR...), in the caller's scope; PREFIX_PACKAGES a list of
#   KIND:ARCH (empty for -), PREFIX_CPU the row's model (empty for -) and
#   PREFIX_CPU_PACKAGES a list of KIND:ARCH=MODEL. A name that is no row
#   stops CMake.
# daytest_target_field(NAME COLUMN VAR): the row NAME's field in COLUMN as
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
# empty elements of a list count, so that file(STRINGS) keeps blank lines
# and each line its number.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# daytest_target_refuse(NUMBER WHY LINE): stops CMake on the table's line.
function(daytest_target_refuse number why line)
  message(FATAL_ERROR "${DAYTEST_TARGETS_FILE}:${number}: ${why}: '${line}'")
endfunction()

# daytest_target_fields(LINE NUMBER PREFIX): the fields of the table's line
# NUMBER as PREFIX_1 to PREFIX_N, their count as PREFIX_COUNT, in the
# caller's scope.
function(daytest_target_fields line number prefix)
  # A word: printable ASCII but space, the double quote, ; [ \ and ], which
  # a CMake list or a JSON string would take for its own. A text: the same
  # with spaces and ; between double quotes.
  set(word "[!#-:<-Z^-~]+")
  set(text "\"[ !#-Z^-~]+\"")
  if(line MATCHES "^ ")
    daytest_target_refuse(${number} "a line that begins with a space" "${line}")
  elseif(line MATCHES " $")
    daytest_target_refuse(${number} "a line that ends with a space" "${line}")
  endif()
  set(rest "${line}")
  set(count 0)
  while(NOT rest STREQUAL "")
    if(NOT rest MATCHES "^(${word}|${text})( +|$)(.*)$")
      daytest_target_refuse(${number} "no word or double-quoted text at '${rest}'" "${line}")
    endif()
    math(EXPR count "${count} + 1")
    set(field "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_3}")
    if(field MATCHES "^\"(.*)\"$")
      set(field "${CMAKE_MATCH_1}")
    endif()
    set(${prefix}_${count} "${field}" PARENT_SCOPE)
  endwhile()
  set(${prefix}_COUNT ${count} PARENT_SCOPE)
endfunction()

# daytest_target_table(): the whole table, checked, in the caller's scope:
# daytest_table_columns, the header's names; daytest_table_rows, the rows'
# names; daytest_table_ROW_COLUMN, each field.
function(daytest_target_table)
  # file(STRINGS) drops CRs and splits lines at other bytes: refused first.
  file(READ "${DAYTEST_TARGETS_FILE}" content)
  if(content MATCHES "[^\n -~]")
    string(REGEX MATCH "^[\n -~]*" before "${content}")
    string(REGEX MATCHALL "\n" ends "${before}")
    list(LENGTH ends number)
    math(EXPR number "${number} + 1")
    string(LENGTH "${before}" at)
    string(SUBSTRING "${content}" ${at} 1 byte)
    if(byte STREQUAL "\t")
      message(FATAL_ERROR "${DAYTEST_TARGETS_FILE}:${number}: a tab: fields are parted by spaces")
    endif()
    message(FATAL_ERROR "${DAYTEST_TARGETS_FILE}:${number}: a byte that is not printable ASCII")
  endif()
  file(STRINGS "${DAYTEST_TARGETS_FILE}" lines)
  set(number 0)
  set(columns)
  set(rows)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    daytest_target_fields("${line}" ${number} field)
    if(NOT columns)
      # The header: the columns' names, the row's own first.
      foreach(i RANGE 1 ${field_COUNT})
        if(NOT field_${i} MATCHES "^[a-z]+$")
          daytest_target_refuse(${number} "a column's name is a word of a to z, not '${field_${i}}'" "${line}")
        endif()
        list(APPEND columns ${field_${i}})
      endforeach()
      if(NOT field_1 STREQUAL "preset")
        daytest_target_refuse(${number} "the header's first column is preset" "${line}")
      endif()
      list(LENGTH columns width)
      continue()
    endif()
    if(NOT field_COUNT EQUAL width)
      daytest_target_refuse(${number} "${field_COUNT} fields, and the header names ${width} columns" "${line}")
    elseif(NOT field_1 MATCHES "^[a-z0-9][a-z0-9-]*$")
      daytest_target_refuse(${number} "a preset's name is of a to z, 0 to 9 and -, not '${field_1}'" "${line}")
    endif()
    list(APPEND rows "${field_1}")
    set(i 0)
    foreach(column IN LISTS columns)
      math(EXPR i "${i} + 1")
      set(daytest_table_${field_1}_${column} "${field_${i}}" PARENT_SCOPE)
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
