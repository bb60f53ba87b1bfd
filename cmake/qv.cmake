# Helpers shared by the project's CMakeLists.

# qv_add_test(NAME SOURCES src... [LIBS lib...] [FIXTURES fixture...])
# One GoogleTest executable, run by ctest through Wine as one test. Tests find
# the source and build folders through QV_SOURCE_DIR and QV_BUILD_DIR (Unix
# paths; tests/support turns them into Wine paths). FIXTURES names ctest
# fixtures the test needs, e.g. "httpserver" for the loopback test server.
function(qv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;FIXTURES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qv_warnings qv_testsupport GTest::gtest_main ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QV_SOURCE_DIR=${PROJECT_SOURCE_DIR};QV_BUILD_DIR=${PROJECT_BINARY_DIR}"
    TIMEOUT 600)
  if(T_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
endfunction()
