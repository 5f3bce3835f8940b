# How ctest runs the test programs (tests/CMakeLists.txt makes one program per folder of tests).
#
# The cases of a program share one process: one ctest test per program, named after it
# (test_Files_Code), run through cmake/run_test_program.sh, which prints a passing run's summary
# and, when the run fails, each failed case with what it wrote, then the summary naming them. The
# sanitizer runtime, the collector thread and an EGL context then start once per program instead
# of once per case. Cases must therefore leave the process as they found it (fixtures,
# ScopedOverride); a case that fails only after others is mended, not moved out.
#
# Cases that must not share a process run one process each, found by gtest_discover_tests when
# ctest starts (a ctest test "Suite.Case" each):
#  - every case of a program from a folder named "threads" (label "threads", which the tsan preset
#    runs): the threads a case starts, and the thread sanitizer's reports on them, stay its own;
#  - the cases of suites named "<Name>Process", "<Name>Twin" or "<Name>Scenario" in any program
#    (the game's scenarios included): each starts the runner or its twin as a child process, which
#    takes seconds; apart, they run in parallel beside the rest.
# The rule reads only folder and suite names, so a new folder of tests, or a new suite, needs no
# edit here.
#
# -DQX_TEST_PER_CASE=ON gives every case a process and a ctest test of its own, so that
# `ctest -R Suite.Case` picks single cases.
include(GoogleTest)

option(QX_TEST_PER_CASE "One process and one ctest test per test case" OFF)

# The suites whose cases run one process each, as a GoogleTest filter.
set(QX_TEST_ALONE_SUITES "*Process.*:*Twin.*:*Scenario.*")
set(QX_TEST_SCENARIO_SUITES "*Scenario.*")
set(QX_TEST_OTHER_ALONE_SUITES "*Process.*:*Twin.*")
# Above any program's cost (its number of sources).
set(QX_TEST_SCENARIO_COST 1000)
set(QX_RUN_TEST_PROGRAM ${CMAKE_CURRENT_LIST_DIR}/run_test_program.sh)

# qx_register_test_program(<target> <threaded> <sources>): the ctest tests of one test program.
# A program's ctest cost is its number of sources, so a cold ctest run (without the costs it
# records) starts the larger programs first and a large one does not end the run alone.
function(qx_register_test_program target threaded sources)
  set(discover DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  if(threaded)
    gtest_discover_tests(${target} ${discover} PROPERTIES LABELS threads)
    return()
  endif()
  if(QX_TEST_PER_CASE)
    gtest_discover_tests(${target} ${discover})
    return()
  endif()
  list(LENGTH sources cost)
  add_test(NAME ${target}
           COMMAND bash ${QX_RUN_TEST_PROGRAM} $<TARGET_FILE:${target}> --gtest_filter=-${QX_TEST_ALONE_SUITES})
  set_tests_properties(${target} PROPERTIES COST ${cost})
  # The game's scenarios are the longest tests (a minute or more of CPU each under the sanitizers):
  # a cold run starts them first, so that none of them is left running alone at the end.
  gtest_discover_tests(${target} ${discover} TEST_FILTER ${QX_TEST_SCENARIO_SUITES}
                       PROPERTIES COST ${QX_TEST_SCENARIO_COST})
  gtest_discover_tests(${target} ${discover} TEST_FILTER ${QX_TEST_OTHER_ALONE_SUITES})
endfunction()
