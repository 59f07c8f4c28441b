# Runs check-keyword over the shipped engines against pages saved by hand
# in each engine's layout (engines/testdata, served by the local result
# server under /pages): a list of results over two pages, the engine's page
# of no results, and a page of no layout the engine knows. Called by ctest
# inside tests/servers/peers.py --serp:
#   cmake -DRUNNER=<emulator or empty> -DTOOL=<check-keyword> -DSEPACK=<sepack>
#         -DSOURCES=<engines folder> -DWORK=<folder> -P check_engine_pages.cmake
set(port $ENV{SERPLOW_TEST_SERP_PORT})
if(port STREQUAL "")
  message(FATAL_ERROR "SERPLOW_TEST_SERP_PORT is not set: run through ctest")
endif()
set(server http://127.0.0.1:${port})

# The tool's engines, each asking the local server for its saved pages.
get_filename_component(tool_dir ${TOOL} DIRECTORY)
file(REMOVE_RECURSE ${WORK})
file(COPY ${tool_dir}/SearchEngines/ DESTINATION ${WORK}/engines)
set(engines google_usa bing_usa duckduckgo)
foreach(engine ${engines} local_server)
  if(engine STREQUAL "local_server")
    set(text "const\r\n  LocalServer = '${server}';\r\nbegin\r\nend.\r\n")
  else()
    file(READ ${SOURCES}/${engine}.pas text)
    string(REGEX REPLACE "SearchPage = '[^']*'" "SearchPage = '${server}/pages/${engine}/search'"
           moved "${text}")
    if(moved STREQUAL text)
      message(FATAL_ERROR "${engine}.pas names no SearchPage")
    endif()
    set(text "${moved}")
  endif()
  file(WRITE ${WORK}/${engine}.pas "${text}")
  execute_process(COMMAND ${SEPACK} pack ${WORK}/${engine}.pas ${WORK}/engines/${engine}.se
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "sepack failed on ${engine}.pas")
  endif()
endforeach()

set(folder ${WORK}/engines)
if(RUNNER)
  # A Windows program names the folder on drive Z:.
  string(REPLACE "/" "\\" folder "Z:${folder}")
endif()

# check(<name> <exit status> <stdout> <stderr> <arguments...>): line ends
# compared as LF.
function(check name status out err)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 XDG_CONFIG_HOME=${WORK}/config
            ${RUNNER} ${TOOL} --engines ${folder} --site www.example-site.test ${ARGN}
    RESULT_VARIABLE got_status OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err)
  string(REPLACE "\r" "" got_out "${got_out}")
  string(REPLACE "\r" "" got_err "${got_err}")
  if(NOT got_status STREQUAL status OR NOT got_out STREQUAL out OR NOT got_err STREQUAL err)
    message(SEND_ERROR "${name}: expected exit ${status}, stdout [${out}], stderr [${err}]\n"
                       "  got exit ${got_status}, stdout [${got_out}], stderr [${got_err}]")
  endif()
endfunction()

# Every engine's results: fifteen over two pages, the tracked site at 13;
# the engine's own links and advertisements left out; the list ends at the
# page of no results (or, for DuckDuckGo, a page that brings nothing new).
set(found "position 13\n")
foreach(i RANGE 1 15)
  math(EXPR index "${i} - 1")
  math(EXPR page "(${i} + 9) / 10")
  if(i EQUAL 13)
    string(APPEND found "${index}\thttp://www.example-site.test/home.html\tExample site: tools & more\t${page}\t${i}\n")
  else()
    string(APPEND found "${index}\thttp://www.result-${i}.test/page-${i}.html\tResult ${i} & more\t${page}\t${i}\n")
  endif()
endforeach()
set(unreadable "the results page could not be read")
foreach(engine ${engines})
  check(${engine}_results 0 "${found}results - OK\n" "" --engine ${engine}.se --depth 20 results)
  check(${engine}_none 0 "position 0\nnone - OK\n" "" --engine ${engine}.se --depth 20 none)
  check(${engine}_unknown 2 "unknown - Failed: ${unreadable}\n" "${unreadable}\n"
        --engine ${engine}.se --depth 20 unknown)
endforeach()

# The Local engine on a server whose pages have changed ("200 nothing here").
file(DOWNLOAD ${server}/block ${WORK}/blocked.txt STATUS blocked)
list(GET blocked 0 blocked_status)
if(NOT blocked_status EQUAL 0)
  message(FATAL_ERROR "the local result server did not block: ${blocked}")
endif()
check(local_unknown 2 "alpha at:1 - Failed: ${unreadable}\n" "${unreadable}\n"
      --engine local.se --depth 10 "alpha at:1")
