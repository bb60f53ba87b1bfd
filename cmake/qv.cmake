# Helpers shared by the project's CMakeLists.

# qv_test_timeout(NAME SECONDS [MS_PER_FUZZ_CASE MS])
# A test's time-out: its measured length with a margin. ctest adjusts them
# all when it starts (cmake/test-timeouts): a fuzz harness gets MS more for
# each of QV_FUZZ_CASES cases, and QV_TEST_TIMEOUT=N lowers every time-out
# to at most N seconds.
function(qv_test_timeout name seconds)
  cmake_parse_arguments(T "" "MS_PER_FUZZ_CASE" "" ${ARGN})
  if(NOT T_MS_PER_FUZZ_CASE)
    set(T_MS_PER_FUZZ_CASE 0)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${seconds})
  set_property(GLOBAL APPEND PROPERTY QV_TEST_TIMEOUTS ${name} ${seconds} ${T_MS_PER_FUZZ_CASE})
endfunction()

find_program(QV_PYTHON3 python3 REQUIRED)

# qv_gtest_command(VAR TARGET [ARG...]): the command that runs a GoogleTest
# program under Wine as a test. It passes only when the program exited 0
# and wrote its end-of-run report (tests/support/run_to_end.py): a Wine
# process that is stopped half-way, or whose wineserver goes away, exits 0.
function(qv_gtest_command var target)
  set(${var} ${QV_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/support/run_to_end.py ${CMAKE_CROSSCOMPILING_EMULATOR}
      $<TARGET_FILE:${target}> ${ARGN} PARENT_SCOPE)
endfunction()

# qv_add_test(NAME SOURCES src... [LIBS lib...] [FIXTURES fixture...]
#             [TIMEOUT seconds] [MS_PER_FUZZ_CASE ms])
# One GoogleTest executable, run by ctest through Wine as one test. Tests find
# the source and build folders through QV_SOURCE_DIR and QV_BUILD_DIR (Unix
# paths; tests/support turns them into Wine paths). FIXTURES names ctest
# fixtures the test needs, e.g. "httpserver" for the loopback test server.
# TIMEOUT defaults to 20 seconds, for a test that takes two at the most.
function(qv_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT;MS_PER_FUZZ_CASE" "SOURCES;LIBS;FIXTURES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qv_warnings qv_testsupport GTest::gtest_main ${T_LIBS})
  qv_gtest_command(command ${name})
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QV_SOURCE_DIR=${PROJECT_SOURCE_DIR};QV_BUILD_DIR=${PROJECT_BINARY_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 20)
  endif()
  qv_test_timeout(${name} ${T_TIMEOUT} MS_PER_FUZZ_CASE ${T_MS_PER_FUZZ_CASE})
  if(T_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
endfunction()

# qv_ship(TARGET): a deliverable. A Release build ships it stripped; its
# debug information (the symbol table and the static runtime's DWARF) moves
# into TARGET_FILE.debug beside it, which the stripped file names in its
# .gnu_debuglink section, so a debugger given both finds it again.
function(qv_ship target)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  set(file $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${file}.debug ${file}
    VERBATIM)
endfunction()
