# A program's engines follow their sources: a scratch project packs one
# engine with cmake/SerplowEngines.cmake and puts it beside a program; after
# the engine's source is edited, the next build puts the new file there
# although the program itself is not built again. Called by ctest:
#   cmake -DSEPACK=<sepack> -DMODULES=<cmake folder> -DWORK=<folder>
#         -P check_engines_copy.cmake
file(REMOVE_RECURSE ${WORK})
set(src ${WORK}/src)
set(bin ${WORK}/build)
file(WRITE ${src}/engines/selist.ini "[One]\r\nName=one.se\r\n")
file(WRITE ${src}/engines/one.pas "const\r\n  Version = 1;\r\nbegin\r\nend.\r\n")
file(WRITE ${src}/main.c "int main(void) { return 0; }\n")
file(WRITE ${src}/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(engines_copy C)
list(APPEND CMAKE_MODULE_PATH ${MODULES})
include(SerplowEngines)
set(SERPLOW_SEPACK ${SEPACK})
serplow_pack_engines(search_engines \${CMAKE_SOURCE_DIR}/engines \${CMAKE_BINARY_DIR}/SearchEngines one)
add_executable(program main.c)
set_target_properties(program PROPERTIES RUNTIME_OUTPUT_DIRECTORY \${CMAKE_BINARY_DIR}/app)
serplow_search_engines(program)
")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed:\n${out}")
  endif()
endfunction()

# The engine beside the program is the source as packed now.
function(expect_packed what)
  run(${SEPACK} pack ${src}/engines/one.pas ${WORK}/expected.se)
  file(READ ${WORK}/expected.se expected HEX)
  if(NOT EXISTS ${bin}/app/SearchEngines/one.se)
    message(FATAL_ERROR "${what}: no engine beside the program")
  endif()
  file(READ ${bin}/app/SearchEngines/one.se got HEX)
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "${what}: the engine beside the program is not its source's")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${src} -B ${bin} -G Ninja -DCMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build ${bin})
expect_packed("first build")

file(WRITE ${src}/engines/one.pas "const\r\n  Version = 2;\r\n  Edited = True;\r\nbegin\r\nend.\r\n")
run(${CMAKE_COMMAND} --build ${bin})
expect_packed("after an edit")
