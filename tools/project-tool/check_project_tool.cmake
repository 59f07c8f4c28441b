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

# Starts and closes of the program on a data folder, checked file by file.
function(expect_same file expected what)
  file(READ ${file} got HEX)
  file(READ ${expected} want HEX)
  if(NOT got STREQUAL want)
    message(SEND_ERROR "${what}: ${file} differs from ${expected}")
  endif()
endfunction()

function(expect_exists file exists what)
  if(exists AND NOT EXISTS ${file})
    message(SEND_ERROR "${what}: ${file} is missing")
  elseif(NOT exists AND EXISTS ${file})
    message(SEND_ERROR "${what}: ${file} is there")
  endif()
endfunction()

# The project and its backup are the same file: a start loaded it whole.
function(expect_backed_up dir what)
  file(READ ${dir}/project.spj.backup backup HEX)
  file(READ ${dir}/project.spj project HEX)
  if(NOT backup STREQUAL project)
    message(SEND_ERROR "${what}: the backup is not the project")
  endif()
endfunction()

# `file` loads whole and holds the site `url`.
function(expect_site file url what)
  execute_process(COMMAND ${RUNNER} ${TOOL} dump ${file}
    RESULT_VARIABLE status OUTPUT_VARIABLE json ERROR_VARIABLE said)
  string(FIND "${json}" "\"url\":\"${url}\"" at)
  if(NOT status EQUAL 0 OR at EQUAL -1)
    message(SEND_ERROR "${what}: ${file} does not hold ${url} whole (exit ${status}): ${said}")
  endif()
endfunction()

# A damaged start keeps the file aside and moves the backup, the last whole
# project, to a name no load or backup replaces; the next whole load makes
# a backup of the project being worked on again.
function(sequence name damage)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${CASES}/sample2008.spj ${dir}/project.spj)
  # A save, a kept copy and a restore that were killed left their files.
  file(WRITE ${dir}/project.spj.saving "half a project")
  file(WRITE ${dir}/project.spj.damaged.2.saving "half a copy")
  file(WRITE ${dir}/project.spj.restoring "half a restore")
  run(0 "" "" session ${dir})
  foreach(left project.spj.saving project.spj.damaged.2.saving project.spj.restoring)
    expect_exists(${dir}/${left} FALSE "${name}, what a kill left")
  endforeach()
  expect_same(${dir}/project.spj.backup ${CASES}/sample2008.spj "${name}, a whole load")
  expect_same(${dir}/project.spj ${CASES}/sample2008.spj "${name}, saved unchanged")

  # Damaged: a start and a close, then (damaged again) a start in which the
  # user adds a site, which the close saves.
  file(COPY_FILE ${CASES}/${damage} ${dir}/project.spj)
  run(1 "" ".+\nThe backup is kept as [^\n]*project\\.spj\\.backup\\.kept\n" session ${dir})
  expect_same(${dir}/project.spj.damaged ${CASES}/${damage} "${name}, kept aside")
  expect_same(${dir}/project.spj.backup.kept ${CASES}/sample2008.spj "${name}, the backup kept")
  file(COPY_FILE ${CASES}/${damage} ${dir}/project.spj)
  run(1 "" ".+" session ${dir} www.added.example)
  expect_same(${dir}/project.spj.damaged ${CASES}/${damage} "${name}, kept once")
  expect_same(${dir}/project.spj.backup.kept ${CASES}/sample2008.spj "${name}, kept once")
  expect_site(${dir}/project.spj www.added.example "${name}, the site added")
  # The save found no backup and made one of what it wrote.
  expect_backed_up(${dir} "${name}, the save after a damaged start")
  foreach(start 1 2)
    run(0 "" "" session ${dir})
    expect_backed_up(${dir} "${name}, whole start ${start}")
  endforeach()
  run(0 "" "" session ${dir} www.later.example)
  run(0 "" "" session ${dir})
  expect_backed_up(${dir} "${name}, after more work")
  expect_site(${dir}/project.spj.backup www.later.example "${name}, after more work")
  expect_same(${dir}/project.spj.backup.kept ${CASES}/sample2008.spj "${name}, kept for good")
  run(0 "${expected}" "" dump ${dir}/project.spj.backup.kept)
endfunction()

sequence(zeroed zeroed.spj)
sequence(truncated cut.spj)
sequence(headeronly headeronly.spj)
sequence(checksum flipped2007.spj)

function(start_from name)
  file(REMOVE_RECURSE ${WORK}/${name})
  file(COPY ${CASES}/sessions/${name} DESTINATION ${WORK})
endfunction()

# Starting over: the user deletes the project file. The start keeps the
# backup and says so, and backups go on from the new project: the fifth
# site added, then the file cut short, is still in a file.
start_from(missing)
set(dir ${WORK}/missing)
run(0 "" "The backup is kept as [^\n]*missing.project\\.spj\\.backup\\.kept\n"
    session ${dir} www.new1.example)
expect_same(${dir}/project.spj.backup.kept ${CASES}/sample2008.spj "missing, the start")
expect_exists(${dir}/project.spj.damaged FALSE "missing, the start")
run(0 "{\"sites\":[{\"url\":\"www.new1.example\",\"notes\":\"\",\"keywords\":[]}]}\n" ""
    dump ${dir}/project.spj)
expect_backed_up(${dir} "missing, the first save")
foreach(n 2 3 4 5)
  run(0 "" "" session ${dir} www.new${n}.example)
endforeach()
expect_site(${dir}/project.spj.backup www.new4.example "missing, backed up as it grows")
file(SIZE ${dir}/project.spj size)
math(EXPR cut "${size} * 2 / 3")
execute_process(COMMAND head -c ${cut} ${dir}/project.spj OUTPUT_FILE ${dir}/cut.spj)
file(RENAME ${dir}/cut.spj ${dir}/project.spj)
run(1 "" "The project file is cut short .*\nThe backup is kept as [^\n]*project\\.spj\\.backup\\.kept\\.2\n"
    session ${dir})
expect_site(${dir}/project.spj.backup.kept.2 www.new4.example "missing, after the cut")
expect_same(${dir}/project.spj.backup.kept ${CASES}/sample2008.spj "missing, after the cut")
run(0 "" "" session ${dir})
expect_backed_up(${dir} "missing, the next whole start")

# The first session's save makes the backup, so that a project lost before
# any start loaded it has one.
file(REMOVE_RECURSE ${WORK}/first)
file(MAKE_DIRECTORY ${WORK}/first)
run(0 "" "" session ${WORK}/first www.first.example)
expect_backed_up(${WORK}/first "the first session")
file(REMOVE ${WORK}/first/project.spj)
run(0 "" "The backup is kept as .*\n" session ${WORK}/first)
expect_site(${WORK}/first/project.spj.backup.kept www.first.example "the first project, lost")

# A folder an earlier release left holding a backup cut short since: the
# first start keeps it aside as damaged (it is no whole project, so not
# under the backup's kept name) and removes the hold; its whole load makes
# a new backup. The next start has nothing to say.
start_from(heldcut)
set(dir ${WORK}/heldcut)
run(0 "" "The backup does not load whole \\(.+\\); it is kept as [^\n]*heldcut.project\\.spj\\.backup\\.damaged\n"
    session ${dir})
expect_same(${dir}/project.spj.backup.damaged ${CASES}/cut.spj "heldcut, kept")
expect_exists(${dir}/project.spj.backup.kept FALSE "heldcut, not kept as whole")
expect_same(${dir}/project.spj ${CASES}/sample2008.spj "heldcut, the project")
expect_exists(${dir}/project.spj.backup.hold FALSE "heldcut, the hold")
expect_backed_up(${dir} "heldcut, a new backup")
run(0 "" "" session ${dir} www.later.example)
run(0 "" "" session ${dir})
expect_backed_up(${dir} "heldcut, later starts")
expect_same(${dir}/project.spj.backup.damaged ${CASES}/cut.spj "heldcut, kept for good")

# A disk that fails reads of the project file: the file is not called
# damaged, not kept aside, not saved over; the backup is kept; once the file
# reads again, it loads whole and is backed up.
function(whole_folder name)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${CASES}/sample2008.spj ${dir}/project.spj)
  run(0 "" "" session ${dir})
endfunction()
whole_folder(readerror)
set(dir ${WORK}/readerror)
foreach(urls "" www.added.example)
  run(1 "" "Cannot read file [^\n]*project\\.spj: [^\n]+\n(The backup is kept as|The last backup kept is) [^\n]*\n"
      session --fail-read project.spj ${dir} ${urls})
  expect_same(${dir}/project.spj ${CASES}/sample2008.spj "read error, left as it is")
  expect_exists(${dir}/project.spj.damaged FALSE "read error, not damaged")
  expect_exists(${dir}/debug.xml FALSE "read error, not damaged")
  expect_same(${dir}/project.spj.backup.kept ${CASES}/sample2008.spj "read error, the backup kept")
endforeach()
run(0 "" "" session ${dir})
expect_backed_up(${dir} "read error, read again")

# A project file cut from outside while it loads (here once its header is
# read) could not be read, as on a failing disk: it is not called damaged,
# not kept aside, not saved over; the backup is kept. Windows holds the
# file against writers while it loads: there the cut is refused and the
# file loads whole.
whole_folder(cutinload)
set(dir ${WORK}/cutinload)
if(RUNNER)
  run(0 "" "The file could not be cut: [^\n]*project\\.spj\n"
      session --cut-in-load project.spj ${dir})
  expect_same(${dir}/project.spj ${CASES}/sample2008.spj "cut in load, refused")
  expect_backed_up(${dir} "cut in load, refused")
else()
  run(1 "" "Cannot read file [^\n]*project\\.spj: The file became shorter while it was read\nThe backup is kept as [^\n]*\n"
      session --cut-in-load project.spj ${dir} www.added.example)
  file(READ ${dir}/project.spj cut HEX)
  file(READ ${CASES}/sample2008.spj whole LIMIT 29 HEX)
  if(NOT cut STREQUAL whole)
    message(SEND_ERROR "cut in load: the file is not as the cut left it")
  endif()
  expect_exists(${dir}/project.spj.damaged FALSE "cut in load, not damaged")
  expect_exists(${dir}/debug.xml FALSE "cut in load, not damaged")
  expect_same(${dir}/project.spj.backup.kept ${CASES}/sample2008.spj "cut in load, the backup kept")
endif()

# A full disk: a save that cannot create its file leaves the project as it
# was; a backup that cannot be written leaves the last one; a damaged file
# that cannot be kept aside is not saved over, and the backup is kept.
whole_folder(fulldisk)
set(dir ${WORK}/fulldisk)
run(1 "" "Cannot create file [^\n]*project\\.spj\\.saving\n"
    session --fail-create project.spj.saving ${dir} www.lost.example)
expect_same(${dir}/project.spj ${CASES}/sample2008.spj "full disk, the save")
run(0 "" "The backup could not be made: [^\n]*project\\.spj\\.backup\\.saving[^\n]+\n"
    session --fail-create project.spj.backup.saving ${dir} www.added.example)
expect_same(${dir}/project.spj.backup ${CASES}/sample2008.spj "full disk, the backup")
expect_site(${dir}/project.spj www.added.example "full disk, the backup")
file(COPY_FILE ${CASES}/cut.spj ${dir}/project.spj)
run(1 "" ".+\nNo copy of the project file could be kept aside: it is not saved over\\.\nThe backup is kept as .*\n"
    session --fail-create project.spj.backup.saving --fail-create project.spj.damaged.saving
    ${dir} www.more.example)
expect_same(${dir}/project.spj ${CASES}/cut.spj "full disk, not kept, not saved over")
expect_exists(${dir}/project.spj.damaged FALSE "full disk, not kept")
expect_same(${dir}/project.spj.backup.kept ${CASES}/sample2008.spj "full disk, the backup kept")

# A backup whose bytes a start finds kept already stays where it is, and is
# the project's no longer: the save after that start backs up what it
# wrote, and the site added then survives a second damage.
whole_folder(foundkept)
set(dir ${WORK}/foundkept)
file(REMOVE ${dir}/project.spj)
run(0 "" "The backup is kept as [^\n]*project\\.spj\\.backup\\.kept\n" session ${dir})
file(COPY_FILE ${dir}/project.spj.backup.kept ${dir}/project.spj)
run(0 "" "" session ${dir})
expect_same(${dir}/project.spj.backup ${dir}/project.spj.backup.kept "found kept, put back by hand")
function(cut_project dir bytes)
  execute_process(COMMAND head -c ${bytes} ${dir}/project.spj OUTPUT_FILE ${dir}/cut.spj)
  file(RENAME ${dir}/cut.spj ${dir}/project.spj)
endfunction()
cut_project(${dir} 100)
run(1 "" ".+\nThe backup is kept as [^\n]*project\\.spj\\.backup\\.kept\n" session ${dir} www.x.example)
expect_backed_up(${dir} "found kept, the save after the damaged start")
cut_project(${dir} 100)
run(1 "" ".+\nThe backup is kept as [^\n]*project\\.spj\\.backup\\.kept\\.2\n" session ${dir})
expect_site(${dir}/project.spj.backup.kept.2 www.x.example "found kept, damaged again")

# A backup damaged on the disk is no whole project: it is kept as a damaged
# copy, never under the backup's kept name, and the save makes a new one.
whole_folder(damagedbackup)
set(dir ${WORK}/damagedbackup)
execute_process(COMMAND head -c 40 ${dir}/project.spj.backup OUTPUT_FILE ${dir}/cut.spj)
file(RENAME ${dir}/cut.spj ${dir}/project.spj.backup)
file(REMOVE ${dir}/project.spj)
run(0 "" "The backup does not load whole \\(.+\\); it is kept as [^\n]*project\\.spj\\.backup\\.damaged\n"
    session ${dir} www.new.example)
expect_exists(${dir}/project.spj.backup.kept FALSE "damaged backup, not kept as whole")
expect_backed_up(${dir} "damaged backup, a new one")

# Saving over a project file that could not be read, once the user agrees:
# it is moved aside first, whole as it was. (The stand-in fails reads of
# the name, so the new file's backup copy fails too, and is told.)
whole_folder(unreadyes)
set(dir ${WORK}/unreadyes)
run(1 "" "Cannot read file [^\n]*project\\.spj: [^\n]+\nThe backup is kept as [^\n]*\nThe backup could not be made: [^\n]+\n"
    session --yes --fail-read project.spj ${dir} www.added.example)
expect_same(${dir}/project.spj.unread ${CASES}/sample2008.spj "unread, moved aside")
expect_site(${dir}/project.spj www.added.example "unread, saved once agreed")

# Folders standing at kept names take those names; the copies go to the
# next numbers. A second start on the same damaged file, with nothing
# saved between, names the newest kept backup.
whole_folder(folders)
set(dir ${WORK}/folders)
file(MAKE_DIRECTORY ${dir}/project.spj.backup.kept ${dir}/project.spj.damaged)
file(COPY_FILE ${CASES}/zeroed.spj ${dir}/project.spj)
run(1 "" ".+\nThe backup is kept as [^\n]*project\\.spj\\.backup\\.kept\\.2\n" session ${dir})
expect_same(${dir}/project.spj.damaged.2 ${CASES}/zeroed.spj "folders, the damaged copy")
expect_same(${dir}/project.spj.backup.kept.2 ${CASES}/sample2008.spj "folders, the backup")
run(1 "" ".+\nThe last backup kept is [^\n]*project\\.spj\\.backup\\.kept\\.2\n" session ${dir})

# A backup another program holds open cannot be renamed: the damaged start
# keeps it by a copy, and the save that would make it anew tells that it
# could not; once let go, the next whole start backs up the project.
whole_folder(heldbackup)
set(dir ${WORK}/heldbackup)
cut_project(${dir} 100)
run(1 "" ".+\nThe backup is kept as [^\n]*project\\.spj\\.backup\\.kept\nThe backup could not be made: [^\n]*project\\.spj\\.backup[^\n]+\n"
    session --hold project.spj.backup ${dir} www.x.example)
expect_same(${dir}/project.spj.backup.kept ${CASES}/sample2008.spj "held backup, kept by a copy")
expect_same(${dir}/project.spj.backup ${CASES}/sample2008.spj "held backup, left as it was")
run(0 "" "" session ${dir})
expect_site(${dir}/project.spj.backup www.x.example "held backup, let go")

# A project file whose existence the system cannot tell is no missing file:
# it is one that cannot be read, and is not saved over.
whole_folder(lookup)
set(dir ${WORK}/lookup)
run(1 "" "Cannot read file [^\n]*project\\.spj: [^\n]+\nThe backup is kept as [^\n]*\n"
    session --fail-lookup project.spj --fail-read project.spj ${dir} www.added.example)
expect_same(${dir}/project.spj ${CASES}/sample2008.spj "existence unknown, not saved over")

# ---- Read-only files --------------------------------------------------------
# Windows refuses to write, flush, replace or delete a read-only file, and
# copies a file's read-only attribute to its copy; --read-only-as-windows
# has the file layer refuse them so natively and under Wine run as root
# too. A file made read-only here has no write permission, which Wine
# reads as the attribute.
function(make_read_only file)
  file(CHMOD ${file} PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
endfunction()

# A read-only project file is backed up at a start; the close cannot save
# over it, says so, and leaves it as it is.
whole_folder(readonly)
set(dir ${WORK}/readonly)
file(COPY_FILE ${CASES}/sample2007.spj ${dir}/project.spj)
make_read_only(${dir}/project.spj)
run(1 "" "The file [^\n]*project\\.spj could not be replaced: [^\n]+\n"
    session --read-only-as-windows ${dir})
expect_same(${dir}/project.spj.backup ${CASES}/sample2007.spj "read-only, backed up")
expect_same(${dir}/project.spj ${CASES}/sample2007.spj "read-only, not saved over")
foreach(left project.spj.backup.saving project.spj.saving)
  expect_exists(${dir}/${left} FALSE "read-only, the copies")
endforeach()

# A read-only copy a start left behind is removed by the next start, and
# backups go on.
file(CHMOD ${dir}/project.spj PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY_FILE ${CASES}/sample2008.spj ${dir}/project.spj)
file(WRITE ${dir}/project.spj.backup.saving "half a backup")
make_read_only(${dir}/project.spj.backup.saving)
run(0 "" "" session --read-only-as-windows ${dir})
expect_exists(${dir}/project.spj.backup.saving FALSE "read-only left-over")
expect_backed_up(${dir} "read-only left-over, the next start")

# A read-only damaged file is kept aside.
whole_folder(readonlydamaged)
set(dir ${WORK}/readonlydamaged)
file(COPY_FILE ${CASES}/cut.spj ${dir}/project.spj)
make_read_only(${dir}/project.spj)
run(1 "" "The project file is cut short [^\n]*\nThe backup is kept as [^\n]*\nThe file [^\n]*project\\.spj could not be replaced: [^\n]+\n"
    session --read-only-as-windows ${dir})
expect_same(${dir}/project.spj.damaged ${CASES}/cut.spj "read-only damaged, kept aside")
expect_same(${dir}/project.spj ${CASES}/cut.spj "read-only damaged, left as it is")
expect_same(${dir}/project.spj.backup.kept ${CASES}/sample2008.spj "read-only damaged, the backup kept")
expect_exists(${dir}/project.spj.backup.saving FALSE "read-only damaged, the copy")
