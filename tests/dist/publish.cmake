# packaging/publish.sh, the one writer of a directory of releases, on
# releases of a few small files in a tmpfs of each test's own: each test is
# one of test_publish.py, which says what it shows, run in a user and mount
# namespace of its own; test_immutable, whose chattr +i needs the host's
# CAP_LINUX_IMMUTABLE, as root in a mount namespace.
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
set(publish_tmpdir "${CMAKE_CURRENT_BINARY_DIR}/tmp-publish")
file(MAKE_DIRECTORY "${publish_tmpdir}")

# publish_test(NAME TIMEOUT [ROOT] [ENVIRONMENT VAR=VALUE...]
#              [FIXTURES NAME...]): dist.publish.NAME, Publish.test_NAME.
function(publish_test name timeout)
  cmake_parse_arguments(PARSE_ARGV 2 test "ROOT" "" "ENVIRONMENT;FIXTURES")
  if(test_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "publish_test(${name}): '${test_UNPARSED_ARGUMENTS}'")
  endif()
  if(test_ROOT)
    set(namespace unshare --mount)
    set(labels dist root)
  else()
    set(namespace unshare --user --map-root-user --mount)
    set(labels dist)
  endif()
  add_test(NAME dist.publish.${name}
           COMMAND ${namespace} "${Python3_EXECUTABLE}" -B "${CMAKE_CURRENT_SOURCE_DIR}/test_publish.py"
                   Publish.test_${name})
  set_tests_properties(dist.publish.${name} PROPERTIES
                       LABELS "${labels}" TIMEOUT ${timeout} ENVIRONMENT "TMPDIR=${publish_tmpdir};${test_ENVIRONMENT}"
                       FIXTURES_REQUIRED "${test_FIXTURES}")
endfunction()

foreach(name directories releases other_bytes lock checked_again_under_the_lock sync_order full_disk link)
  publish_test(${name} 60)
endforeach()
foreach(name stopped_by_TERM stopped_by_INT stopped_by_KILL failing_at_each_step taken_by_a_directory
             taken_by_a_file corrupt concurrent link_stopped_by_TERM link_stopped_by_KILL link_failing_at_each_step)
  publish_test(${name} 180)
endforeach()
publish_test(immutable 180 ROOT)
# And the release that scripts/dist published: again, and another commit's
# sources under its name, and as the next version.
publish_test(release 300 ENVIRONMENT "DAYTEST_RELEASE=${dist}" "DAYTEST_PUBLISHED=${published}" FIXTURES dist)
