# velmora_library(NAME SOURCES ... [DEPS ...] [TESTS ...] [TEST_DEPS ...]
#                 [BROWSER_TESTS ...])
# Makes a static library, and for it one unit-test binary NAME_unittests from
# TESTS and, when BROWSER_TESTS are given, one NAME_browsertests binary that
# CTest labels "browser" (it needs a real browser on this machine).
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;TESTS;TEST_DEPS;BROWSER_TESTS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_TESTS)
    add_executable(${name}_unittests ${ARG_TESTS})
    target_link_libraries(${name}_unittests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gmock GTest::gtest_main)
    add_test(NAME ${name}_unittests COMMAND ${name}_unittests)
    set_tests_properties(${name}_unittests PROPERTIES LABELS unit TIMEOUT 300)
  endif()
  if(ARG_BROWSER_TESTS)
    add_executable(${name}_browsertests ${ARG_BROWSER_TESTS})
    target_link_libraries(${name}_browsertests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gmock GTest::gtest_main)
    add_test(NAME ${name}_browsertests COMMAND ${name}_browsertests)
    set_tests_properties(${name}_browsertests PROPERTIES LABELS browser TIMEOUT 600)
  endif()
endfunction()
