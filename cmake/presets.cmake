# Writes CMakePresets.json from targets.txt: for each target a configure,
# build, test and workflow preset of its name, then the quality gates'.
#   cmake [-DOUTPUT=FILE] [-DDAYTEST_TARGETS_FILE=TABLE] -P cmake/presets.cmake
# OUTPUT: default CMakePresets.json beside targets.txt. The file is
# committed, and the lint preset checks that it is what this writes.
include("${CMAKE_CURRENT_LIST_DIR}/targets.cmake")
if(NOT DEFINED OUTPUT)
  get_filename_component(OUTPUT "${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json" ABSOLUTE)
endif()

# The gates: builds of the host's programs that check rather than ship.
# NAME|BASE|SUMMARY|VARIABLE=VALUE,...
set(gates
    "sanitize|checks-base|POSIX with AddressSanitizer and UndefinedBehaviorSanitizer|DAYTEST_SANITIZE=ON"
    "fuzz|checks-base|libFuzzer targets (clang)|CMAKE_CXX_COMPILER=clang++,DAYTEST_FUZZ=ON"
    "lint|release-base|Static analysis: clang-format, clang-tidy, cppcheck|DAYTEST_LINT=ON"
    "dist|base|Release packages, built by scripts/dist and proven as users install them|DAYTEST_DIST=ON")

# variables(VAR 'NAME=VALUE,...'): the cacheVariables member of a preset.
function(variables var pairs)
  set(members)
  string(REPLACE "," ";" pairs "${pairs}")
  foreach(pair IN LISTS pairs)
    string(REGEX MATCH "^([^=]+)=(.*)$" pair "${pair}")
    list(APPEND members "        \"${CMAKE_MATCH_1}\": \"${CMAKE_MATCH_2}\"")
  endforeach()
  list(JOIN members ",\n" members)
  set(${var} ",\n      \"cacheVariables\": {\n${members}\n      }" PARENT_SCOPE)
endfunction()

set(configure "    {
      \"name\": \"base\",
      \"hidden\": true,
      \"binaryDir\": \"\${sourceDir}/build/\${presetName}\",
      \"cacheVariables\": {
        \"CMAKE_EXPORT_COMPILE_COMMANDS\": \"ON\"
      }
    }")
foreach(base "release-base|Release" "checks-base|RelWithDebInfo")
  string(REPLACE "|" ";" base "${base}")
  list(GET base 0 name)
  list(GET base 1 type)
  variables(cache "CMAKE_BUILD_TYPE=${type}")
  string(APPEND configure ",
    {
      \"name\": \"${name}\",
      \"hidden\": true,
      \"inherits\": \"base\"${cache}
    }")
endforeach()

set(names)
daytest_targets(targets)
foreach(name IN LISTS targets)
  daytest_target(${name} target)
  set(toolchain "")
  if(NOT target_TOOLCHAIN STREQUAL "-")
    set(toolchain ",\n      \"toolchainFile\": \"\${sourceDir}/cmake/${target_TOOLCHAIN}.cmake\"")
  endif()
  variables(cache "CMAKE_BUILD_TYPE=${target_TYPE},DAYTEST_TARGET=${name}")
  string(APPEND configure ",
    {
      \"name\": \"${name}\",
      \"displayName\": \"${target_SUMMARY}\",
      \"inherits\": \"base\"${toolchain}${cache}
    }")
  list(APPEND names ${name})
endforeach()
foreach(gate IN LISTS gates)
  string(REPLACE "|" ";" gate "${gate}")
  list(GET gate 0 name)
  list(GET gate 1 base)
  list(GET gate 2 summary)
  list(GET gate 3 pairs)
  variables(cache "${pairs}")
  string(APPEND configure ",
    {
      \"name\": \"${name}\",
      \"displayName\": \"${summary}\",
      \"inherits\": \"${base}\"${cache}
    }")
  list(APPEND names ${name})
endforeach()

set(build "")
set(test "    {
      \"name\": \"base\",
      \"hidden\": true,
      \"output\": {
        \"outputOnFailure\": true
      },
      \"execution\": {
        \"noTestsAction\": \"error\",
        \"stopOnFailure\": false
      }
    }")
set(workflow "")
foreach(name IN LISTS names)
  if(build)
    string(APPEND build ",\n")
    string(APPEND workflow ",\n")
  endif()
  string(APPEND build "    {
      \"name\": \"${name}\",
      \"configurePreset\": \"${name}\"
    }")
  string(APPEND test ",
    {
      \"name\": \"${name}\",
      \"inherits\": \"base\",
      \"configurePreset\": \"${name}\"
    }")
  string(APPEND workflow "    {
      \"name\": \"${name}\",
      \"steps\": [
        {
          \"type\": \"configure\",
          \"name\": \"${name}\"
        },
        {
          \"type\": \"build\",
          \"name\": \"${name}\"
        },
        {
          \"type\": \"test\",
          \"name\": \"${name}\"
        }
      ]
    }")
endforeach()

file(WRITE "${OUTPUT}" "{
  \"version\": 6,
  \"cmakeMinimumRequired\": {
    \"major\": 3,
    \"minor\": 25,
    \"patch\": 0
  },
  \"configurePresets\": [
${configure}
  ],
  \"buildPresets\": [
${build}
  ],
  \"testPresets\": [
${test}
  ],
  \"workflowPresets\": [
${workflow}
  ]
}
")
