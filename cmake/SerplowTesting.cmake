# Test, fuzz and emulator plumbing shared by every folder.
#
#   serplow_test(<name> [DESKTOP] SOURCES <files...> [LIBS <targets...>])
#     One test program, one ctest test. Under Wine each program costs a
#     process start, so a subsystem groups its cases into a few programs.
#     DESKTOP marks a program that shows windows, takes the foreground or
#     moves the pointer: all tests share one desktop, where one such program
#     takes the focus another one checks, so they run one at a time.
#
#   serplow_test_pch()
#     Makes the precompiled GoogleTest header every test program includes
#     first. Called once, after the compile options every target shares:
#     the header is compiled with them, and a program whose options differ
#     could not use it.
#
#   serplow_fuzzer(<name> SOURCES <files...> [LIBS <targets...>] CORPUS <dir>
#                  END <seed>)
#     A fuzz target defining LLVMFuzzerTestOneInput. In the native g++ build
#     it is linked with a small driver and run over its corpus as a test;
#     with clang and SERPLOW_FUZZ=ON it is a libFuzzer binary (tools/fuzz.sh).
#     <seed> names a valid input of the corpus that must reach the target's
#     end (tests/support/fuzz_end.h), so a target that tests nothing fails.
#
# Test programs and fuzz targets also see the shared test helpers under
# tests/ ("tests/oracles/giflib_support.h").

include_guard(GLOBAL)
include(SerplowHeaders)

option(SERPLOW_FUZZ "Build fuzz targets as libFuzzer binaries (clang)" OFF)

# GoogleTest from its sources where the tree's standard library differs from
# the one Debian's prebuilt libraries were compiled against (Windows, and the
# native tree with the library's debug containers).
if(CMAKE_CROSSCOMPILING OR SERPLOW_STDLIB_CHECKS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(SERPLOW_GTEST_LIBS gmock gtest_main)
else()
  find_package(GTest REQUIRED)
  set(SERPLOW_GTEST_LIBS GTest::gmock GTest::gtest_main)
endif()

if(CMAKE_CROSSCOMPILING)
  set(SERPLOW_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(SERPLOW_WINE_LOG ${CMAKE_BINARY_DIR}/wine-errors.log)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in
                 ${CMAKE_BINARY_DIR}/wine-run.sh
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
                 @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
endif()

# GoogleTest's header takes longer to compile than many a test file: every
# test program includes it precompiled, once for the tree. ccache caches the
# precompiled header and the files that use it when it may take the header
# by its contents (a header just made counts as new).
set(SERPLOW_TEST_LAUNCHER "")
if(CCACHE_PROGRAM)
  set(SERPLOW_TEST_LAUNCHER
      env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
endif()

# In the optimised Windows tree the code under test, the libraries, is
# compiled as the program is; the test programs' own sources are compiled
# with -O1, which takes half the time of -O2 over GoogleTest's expanded
# assertions. The precompiled header is made with the same options as the
# files that use it. At -O1, GCC 12 warns of bounds it cannot follow in a
# std::string made with operator+ (its copy inlined into a test body):
# -Warray-bounds and -Wstringop-overflow are off there, as -Wrestrict is
# for the same copies everywhere.
set(serplow_optimised_tests $<AND:$<BOOL:${CMAKE_CROSSCOMPILING}>,$<CONFIG:RelWithDebInfo>>)
set(SERPLOW_TEST_COMPILE_OPTIONS $<${serplow_optimised_tests}:-O1>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND SERPLOW_TEST_COMPILE_OPTIONS $<${serplow_optimised_tests}:-Wno-array-bounds$<SEMICOLON>-Wno-stringop-overflow>)
endif()

function(serplow_test_compile_settings target)
  target_compile_options(${target} PRIVATE ${SERPLOW_TEST_COMPILE_OPTIONS})
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${SERPLOW_TEST_LAUNCHER}")
endfunction()

function(serplow_test_pch)
  set(source ${CMAKE_BINARY_DIR}/serplow_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled test header's own unit.\n")
  add_library(serplow_test_pch OBJECT ${source})
  target_link_libraries(serplow_test_pch PRIVATE ${SERPLOW_GTEST_LIBS})
  target_precompile_headers(serplow_test_pch PRIVATE <gtest/gtest.h>)
  serplow_test_compile_settings(serplow_test_pch)
endfunction()

function(serplow_test name)
  cmake_parse_arguments(T "DESKTOP" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${SERPLOW_GTEST_LIBS})
  target_precompile_headers(${name} REUSE_FROM serplow_test_pch)
  serplow_test_compile_settings(${name})
  serplow_headers(${name} tests)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(T_DESKTOP)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK desktop)
  endif()
endfunction()

# Sets <out> to those of the given files (relative to the current source
# folder) that exist, so a test program can list files a family adds later.
function(serplow_existing_sources out)
  set(found "")
  foreach(f ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      list(APPEND found ${f})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(serplow_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS;END" "SOURCES;LIBS" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  if(NOT F_CORPUS OR NOT F_END OR NOT EXISTS ${F_CORPUS}/${F_END})
    message(FATAL_ERROR "Fuzz target ${name} needs a CORPUS and an END seed in it")
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  serplow_headers(${name} tests)
  if(SERPLOW_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz_corpus_main.cpp)
    add_test(NAME ${name} COMMAND ${name} --end ${F_CORPUS}/${F_END} ${F_CORPUS})
  endif()
endfunction()
