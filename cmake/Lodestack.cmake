# Helpers shared by every room.

# lodestack_test(NAME [QT] SOURCES... LIBS ...)
# A GoogleTest executable whose cases run as separate CTest tests. The shared test
# main gives every test process fresh LODESTACK_HOME and LODESTACK_RUNTIME_DIR
# folders, so tests never touch the user's data and can run in parallel, and puts Qt
# (its own and that of the programs it starts) on the offscreen platform.
function(lodestack_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(test_main lodestack_test_main)
  if(T_QT)
    set(test_main lodestack_qt_test_main)  # a QApplication on the offscreen platform
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${test_main} GTest::gmock)
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LODESTACK_PROGRAM_DIR=${LODESTACK_PROGRAM_DIR}")
endfunction()
