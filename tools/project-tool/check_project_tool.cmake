# Runs project-tool over the project files in CASES and checks its exit
# status and output. Called by ctest:
#   cmake -DRUNNER=<emulator or empty> -DTOOL=<tool> -DCASES=<dir> -DWORK=<dir> -P check_project_tool.cmake

file(READ ${CASES}/sample.json expected)

# run(<exit status> <stdout> <stderr pattern> args...)
function(run status out err)
  execute_process(COMMAND ${RUNNER} ${TOOL} ${ARGN}
    RESULT_VARIABLE got_status OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err)
  string(REPLACE "\r" "" got_err "${got_err}")
  if(NOT got_status STREQUAL status OR NOT got_out STREQUAL out OR NOT got_err MATCHES "^${err}$")
    message(SEND_ERROR "project-tool ${ARGN}: expected exit ${status}, stdout [${out}], stderr [${err}]\n"
                       "  got exit ${got_status}, stdout [${got_out}], stderr [${got_err}]")
  endif()
endfunction()

foreach(format 2008 2007 2004)
  run(0 "${expected}" "" dump ${CASES}/sample${format}.spj)
endforeach()

file(MAKE_DIRECTORY ${WORK})
file(REMOVE ${WORK}/converted.spj)
run(0 "" "" convert ${CASES}/sample2004.spj ${WORK}/converted.spj)
run(0 "${expected}" "" dump ${WORK}/converted.spj)
file(READ ${WORK}/converted.spj magic LIMIT 25 HEX)
file(READ ${CASES}/sample2008.spj newest LIMIT 25 HEX)
if(NOT magic STREQUAL newest)
  message(SEND_ERROR "convert wrote [${magic}]")
endif()

run(1 "" "Error while loading project.\nUnequal number of brackets.\n.*" dump ${CASES}/garbage.spj)
run(1 "" "Unable to read the file. The specified file has wrong format.\n" dump ${CASES}/sample.json)
# Damaged files do not load, whatever part of them the program would use.
run(1 "" "Error while loading project.\nThe file holds no list of sites.\n.*" dump ${CASES}/headeronly.spj)
run(1 "" "Error while loading project.\nThe file holds no list of sites.\n.*" dump ${CASES}/nosites.spj)
run(1 "" "The project file is cut short after 1 complete sites: .*" dump ${CASES}/cut.spj)
file(REMOVE ${WORK}/converted-cut.spj)
run(1 "" "The project file is cut short .*" convert ${CASES}/cut.spj ${WORK}/converted-cut.spj)
if(EXISTS ${WORK}/converted-cut.spj)
  message(SEND_ERROR "convert wrote a file cut short")
endif()
run(2 "" "usage: .*" dump)

# A compressed file that inflates whole but fails its checksum is damaged.
run(1 "" "Unable to open project.\nAdditional info: .*\nThe compressed project text fails its checksum: the file is damaged.\n"
    dump ${CASES}/flipped2007.spj)

# Starts and closes of the program on a data folder: the backup of the last
# whole load survives every sequence after a damaged load, byte for byte.
function(expect_same file expected what)
  file(READ ${file} got HEX)
  file(READ ${expected} want HEX)
  if(NOT got STREQUAL want)
    message(SEND_ERROR "${what}: ${file} differs from ${expected}")
  endif()
endfunction()

function(sequence name damage)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${CASES}/sample2008.spj ${dir}/project.spj)
  # An earlier save that was killed left its temporary file.
  file(WRITE ${dir}/project.spj.saving "half a project")
  run(0 "" "" session ${dir})
  if(EXISTS ${dir}/project.spj.saving)
    message(SEND_ERROR "${name}: the interrupted save's file is still there")
  endif()
  expect_same(${dir}/project.spj.backup ${CASES}/sample2008.spj "${name}, a whole load")
  expect_same(${dir}/project.spj ${CASES}/sample2008.spj "${name}, saved unchanged")

  # Damaged: a start and a close, then (damaged again) a start in which the
  # user adds a site, which the close saves.
  foreach(urls "" www.added.example)
    file(COPY_FILE ${CASES}/${damage} ${dir}/project.spj)
    run(1 "" ".+" session ${dir} ${urls})
    expect_same(${dir}/project.spj.damaged ${CASES}/${damage} "${name}, kept aside")
    expect_same(${dir}/project.spj.backup ${CASES}/sample2008.spj "${name}, a damaged start")
  endforeach()
  foreach(start 1 2 3)
    run(0 "" "" session ${dir})
    expect_same(${dir}/project.spj.backup ${CASES}/sample2008.spj "${name}, whole start ${start}")
  endforeach()
  run(0 "" "" session ${dir} www.later.example)
  run(0 "" "" session ${dir})
  expect_same(${dir}/project.spj.backup ${CASES}/sample2008.spj "${name}, after more work")
  run(0 "${expected}" "" dump ${dir}/project.spj.backup)
endfunction()

sequence(zeroed zeroed.spj)
sequence(truncated cut.spj)
sequence(headeronly headeronly.spj)
sequence(checksum flipped2007.spj)

# Sessions from a fixture data folder, checked file by file after each.
function(start_from name)
  file(REMOVE_RECURSE ${WORK}/${name})
  file(COPY ${CASES}/sessions/${name} DESTINATION ${WORK})
endfunction()

function(expect_exists file exists what)
  if(exists AND NOT EXISTS ${file})
    message(SEND_ERROR "${what}: ${file} is missing")
  elseif(NOT exists AND EXISTS ${file})
    message(SEND_ERROR "${what}: ${file} is there")
  endif()
endfunction()

# The project file is gone (a sync tool moved it away): the start holds the
# backup and says so; what it saves (a site added) never becomes the backup.
start_from(missing)
set(dir ${WORK}/missing)
run(0 "" "No project file: the backup is held.\n" session ${dir} www.added.example)
expect_same(${dir}/project.spj.backup ${CASES}/sample2008.spj "missing, the start")
expect_exists(${dir}/project.spj.backup.hold TRUE "missing, the start")
expect_exists(${dir}/project.spj.damaged FALSE "missing, the start")
run(0 "{\"sites\":[{\"url\":\"www.added.example\",\"notes\":\"\",\"keywords\":[]}]}\n" ""
    dump ${dir}/project.spj)
foreach(start 1 2)
  run(0 "" "" session ${dir})
  expect_same(${dir}/project.spj.backup ${CASES}/sample2008.spj "missing, whole start ${start}")
  expect_exists(${dir}/project.spj.backup.hold TRUE "missing, whole start ${start}")
endforeach()
file(READ ${dir}/project.spj.backup.hold hold)
string(REPLACE "\r" "" hold "${hold}")
if(NOT hold MATCHES "^Serplow found no project file when it started: [^\n]*\nBackup found whole: 1649 bytes, modified -?[0-9]+\n$")
  message(SEND_ERROR "missing: the hold reads [${hold}]")
endif()

# A backup held since a damaged start, cut short since: the first start
# says so, moves it aside and ends the hold; its whole load makes a new
# backup. The next start has nothing to say.
start_from(heldcut)
set(dir ${WORK}/heldcut)
run(0 "" "The backup does not load whole: .+\nIt is kept as .+heldcut.project\\.spj\\.backup\\.damaged\n"
    session ${dir})
expect_same(${dir}/project.spj.backup.damaged ${CASES}/cut.spj "heldcut, moved aside")
expect_same(${dir}/project.spj.backup ${CASES}/sample2008.spj "heldcut, a new backup")
expect_same(${dir}/project.spj ${CASES}/sample2008.spj "heldcut, the project")
expect_exists(${dir}/project.spj.backup.hold FALSE "heldcut, the hold")
run(0 "" "" session ${dir} www.later.example)
run(0 "" "" session ${dir})
expect_same(${dir}/project.spj.backup.damaged ${CASES}/cut.spj "heldcut, kept")
expect_exists(${dir}/project.spj.backup.hold FALSE "heldcut, later starts")
file(READ ${dir}/project.spj.backup backup HEX)
file(READ ${dir}/project.spj project HEX)
if(NOT backup STREQUAL project)
  message(SEND_ERROR "heldcut: the backup does not follow the project")
endif()

# A first start holds nothing and has nothing to say; the next makes the
# backup.
file(REMOVE_RECURSE ${WORK}/first)
file(MAKE_DIRECTORY ${WORK}/first)
run(0 "" "" session ${WORK}/first www.first.example)
expect_exists(${WORK}/first/project.spj.backup FALSE "first start")
run(0 "" "" session ${WORK}/first)
expect_same(${WORK}/first/project.spj.backup ${WORK}/first/project.spj "second start")
expect_exists(${WORK}/first/project.spj.backup.hold FALSE "second start")
