# horde_library(<name> [NO_UNITY] DEPS <targets...>)
# One static library per subsystem folder: every .cpp below the calling folder, the folder above
# `src/` on the include path so code includes "engine/core/Scene.h", "shell/TimerManager.h", ...
# With HORDE_UNITY on, libraries and test programs compile as unity builds: their sources batched
# into a few translation units, so the headers they share are parsed and their inline code
# compiled once a batch instead of once a file. The price: file-local names (anonymous-namespace
# helpers, `static` functions, file-scope aliases) must be unique within a target, since any two
# files may land in one batch. NO_UNITY opts a target out.
function(horde_library name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    if(NOT ARG_NO_UNITY)
      horde_unity(${name})
    endif()
  else()  # a header-only subsystem
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# horde_unity(<target>): a unity build of the target when HORDE_UNITY is on.
function(horde_unity target)
  if(HORDE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${HORDE_UNITY_BATCH})
  endif()
endfunction()

# horde_test_pch(): the object library that owns the test programs' precompiled header, made once.
function(horde_test_pch)
  if(TARGET horde_test_pch)
    return()
  endif()
  set(src ${PROJECT_BINARY_DIR}/horde_test_pch.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The translation unit that builds the tests' precompiled header.\n")
  endif()
  add_library(horde_test_pch OBJECT ${src})
  target_link_libraries(horde_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(horde_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

# horde_test(<name> [NO_UNITY] DEPS <targets...>)
# One GoogleTest executable per test folder: every *.cpp below the calling folder.
function(horde_test name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)  # a test folder whose first test is still being written
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_NO_UNITY)
    horde_unity(${name})
  endif()
  # Every test file includes the test framework, the largest header it sees: parse it once for all
  # the test programs (one precompiled header, shared). Only in Debug builds (the sanitizer runs):
  # in the optimised ones GCC 12 inlines std::string differently behind the precompiled header and
  # reports false array-bounds and stringop-overflow errors.
  if(HORDE_TEST_PCH AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    horde_test_pch()
    target_precompile_headers(${name} REUSE_FROM horde_test_pch)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "HORDE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# horde_bench(<name> DEPS <targets...>)
# One Google Benchmark executable per bench folder, named <name>_bench; `make bench` runs them all.
function(horde_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # bench/common: what every benchmark shares (the heap-allocation counter).
  file(GLOB common CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/common/*.cpp)
  add_executable(${name}_bench ${srcs} ${common})
  set_target_properties(${name}_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  target_include_directories(${name}_bench PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name}_bench PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
