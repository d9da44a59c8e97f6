# Helpers shared by every room.

# The sanitizer lane builds everything a second time with AddressSanitizer and
# UndefinedBehaviorSanitizer; any finding ends the test that made it.
option(LODESTACK_SANITIZE "Build with -fsanitize=address,undefined" OFF)
if(LODESTACK_SANITIZE)
  # -O1 and line tables only: a lane that compiles everything again stays quick,
  # and the reports still name file and line.
  # GCC's flow analysis under the sanitizers warns about the standard library's own
  # std::function and std::regex internals; those warnings say nothing of our code.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -O1 -g1 -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz targets (clang's libFuzzer): every library is built with the fuzzer's
# coverage instrumentation and the sanitizers, so a target only links what it reads.
option(LODESTACK_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(LODESTACK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LODESTACK_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# lodestack_fuzzer(NAME SOURCES... LIBS ...)
# A libFuzzer target in build/fuzz/, built only when LODESTACK_FUZZ is on. Its seed
# corpus lives beside it in fuzz/corpus/<NAME>/.
function(lodestack_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT LODESTACK_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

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
