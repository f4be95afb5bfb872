# The tiers of the tests: every test has one label of its kind, which
# ctest -L picks it by, and a timeout, a few times what it takes, so that a
# test that hangs fails.
#
# Kinds: unit (plain programs and GoogleTest on the code), posix (the
# POSIX programs on faked dates and the checks of a POSIX build), dos and
# windows (the same of theirs), docs (the documentation's examples), lint,
# fuzz, dist (the release packages). Beside it a test may have: emulated
# (it runs the target's code under qemu-user), sanitize (built with the
# sanitizers), root (it needs root, which an ordinary user has not: the
# quick tier leaves it out).
#
# daytest_tier(KIND SECONDS TEST...): the tests' kind, with the labels of
#   DAYTEST_TIER_ALSO (the build's: emulated, sanitize), and their timeout.
#   A directory of one kind may say it once instead, as its LABELS, which
#   ctest gives each of its tests (GoogleTest's cases too).
# daytest_tiers(): at the end of the calling directory, every test it
#   registered must have a label of one kind, labels that are known and a
#   timeout; CMake stops naming each test that has not. Called first by
#   every directory that registers tests.
# daytest_tiers_everywhere(), deferred in the top directory after its own
# daytest_tiers() if it has tests (deferred calls run in their order): at
# its end, every directory that registered tests (its TESTS, found through
# SUBDIRECTORIES) must have called daytest_tiers().
set(DAYTEST_TIER_KINDS unit posix dos windows docs lint fuzz dist)
set(DAYTEST_TIER_OTHERS emulated sanitize root)

function(daytest_tier kind seconds)
  set(labels ${kind} ${DAYTEST_TIER_ALSO})
  set_tests_properties(${ARGN} PROPERTIES LABELS "${labels}" TIMEOUT ${seconds})
endfunction()

function(daytest_tiers)
  cmake_language(DEFER CALL daytest_tiers_check)
endfunction()

function(daytest_tiers_check)
  get_property(tests DIRECTORY PROPERTY TESTS)
  set(faults)
  # The labels of this directory and those above it, which ctest adds.
  set(directory_labels)
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  while(dir)
    get_property(more DIRECTORY "${dir}" PROPERTY LABELS)
    list(APPEND directory_labels ${more})
    get_property(dir DIRECTORY "${dir}" PROPERTY PARENT_DIRECTORY)
  endwhile()
  list(JOIN DAYTEST_TIER_KINDS "|" kind)
  list(JOIN DAYTEST_TIER_KINDS " " kinds_known)
  list(JOIN DAYTEST_TIER_OTHERS " " others_known)
  foreach(test IN LISTS tests)
    get_test_property(${test} LABELS labels)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT labels)
      set(labels "")
    endif()
    list(APPEND labels ${directory_labels})
    list(REMOVE_DUPLICATES labels)
    set(kinds ${labels})
    list(FILTER kinds INCLUDE REGEX "^(${kind})$")
    set(unknown ${labels})
    list(REMOVE_ITEM unknown ${DAYTEST_TIER_KINDS} ${DAYTEST_TIER_OTHERS})
    list(LENGTH kinds count)
    list(JOIN labels " " labels)
    if(NOT count EQUAL 1)
      list(APPEND faults "${test}: labels '${labels}', of which one must be its kind (${kinds_known})")
    endif()
    if(unknown)
      list(JOIN unknown " " unknown)
      list(APPEND faults "${test}: the label '${unknown}', neither a kind nor one of ${others_known}")
    endif()
    if(NOT timeout)
      list(APPEND faults "${test}: no TIMEOUT")
    endif()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "Tests of ${CMAKE_CURRENT_SOURCE_DIR} without their tier (cmake/tiers.cmake):\n  ${faults}")
  endif()
  set_property(DIRECTORY PROPERTY DAYTEST_TIERS_CHECKED ON)
endfunction()

# daytest_tiers_everywhere([DIR]): DIR (the top) and every directory under
# it that registered tests checked them.
function(daytest_tiers_everywhere)
  set(dir "${ARGV0}")
  if(NOT dir)
    set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  get_property(tests DIRECTORY "${dir}" PROPERTY TESTS)
  get_property(checked DIRECTORY "${dir}" PROPERTY DAYTEST_TIERS_CHECKED)
  if(tests AND NOT checked)
    list(JOIN tests " " tests)
    message(FATAL_ERROR "${dir} registers tests and does not check their tier (daytest_tiers(), "
                        "cmake/tiers.cmake): ${tests}")
  endif()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    daytest_tiers_everywhere("${subdirectory}")
  endforeach()
endfunction()
