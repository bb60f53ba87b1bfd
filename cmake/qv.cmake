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
