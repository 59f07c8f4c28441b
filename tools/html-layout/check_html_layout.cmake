# Runs html-layout over the pages in CASES and checks its exit status and
# output. Called by ctest:
#   cmake -DTOOL=<tool> -DCASES=<dir> -P check_html_layout.cmake

# run(<exit status> <expected stdout file or ""> <stderr pattern> args...)
function(run status outfile err)
  execute_process(COMMAND ${TOOL} ${ARGN}
    RESULT_VARIABLE got_status OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err)
  set(out "")
  if(outfile)
    file(READ ${outfile} out)
  endif()
  if(NOT got_status STREQUAL status OR NOT got_out STREQUAL out OR NOT got_err MATCHES "^${err}$")
    message(SEND_ERROR "html-layout ${ARGN}: expected exit ${status}, stdout [${out}], stderr [${err}]\n"
                       "  got exit ${got_status}, stdout [${got_out}], stderr [${got_err}]")
  endif()
endfunction()

run(0 ${CASES}/news.600.txt "" ${CASES}/news.htm)
run(0 ${CASES}/news.600.txt "" ${CASES}/news.htm --width 600)
run(0 ${CASES}/news.200.txt "" ${CASES}/news.htm --width 200)
run(1 "" "html-layout: cannot read .*missing.htm\n" ${CASES}/missing.htm)
run(1 "" "usage: .*" --width 0 ${CASES}/news.htm)
# UTF-8, declared by a META or only in its bytes, and pictures that float.
run(0 ${CASES}/news-utf8.400.txt "" ${CASES}/news-utf8.htm --width 400)
run(0 ${CASES}/news-utf8.400.txt "" ${CASES}/news-utf8-undeclared.htm --width 400)
run(0 ${CASES}/news-float.400.txt "" ${CASES}/news-float.htm --width 400)
# Named references of every kind, in the page's set or beyond it, and a
# table wider than its columns: its cells and what joins the last column.
run(0 ${CASES}/news-entities.400.txt "" ${CASES}/news-entities.htm --width 400)
# Links whose queries hold names of references ("&lang=", "&copy=") keep
# them as written; text decodes only the old names without their ";".
run(0 ${CASES}/news-links.400.txt "" ${CASES}/news-links.htm --width 400)
