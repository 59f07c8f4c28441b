# Search-engine files: the scripts packed by sepack (SERPLOW_SEPACK, made by
# the target sepack_host when there is one) with selist.ini into a folder,
# and that folder's copy beside every program that loads it.

# serplow_pack_engines(<target> <source folder> <packed folder> <scripts...>):
# <target> packs <source folder>/<script>.pas into <packed folder>/<script>.se
# for each script, beside a copy of <source folder>/selist.ini, again
# whenever a source changes.
function(serplow_pack_engines target sources packed)
  set(files ${packed}/selist.ini)
  add_custom_command(OUTPUT ${packed}/selist.ini
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packed}
    COMMAND ${CMAKE_COMMAND} -E copy ${sources}/selist.ini ${packed}
    DEPENDS ${sources}/selist.ini)
  set(packer)
  if(TARGET sepack_host)
    set(packer sepack_host)
  endif()
  foreach(script ${ARGN})
    add_custom_command(OUTPUT ${packed}/${script}.se
      COMMAND ${CMAKE_COMMAND} -E make_directory ${packed}
      COMMAND ${SERPLOW_SEPACK} pack ${sources}/${script}.pas ${packed}/${script}.se
      DEPENDS ${sources}/${script}.pas ${packer}
      COMMENT "Packing ${script}.se")
    list(APPEND files ${packed}/${script}.se)
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${files})
  set_property(TARGET ${target} PROPERTY SERPLOW_PACKED_DIR ${packed})
endfunction()

# serplow_search_engines(<program> [<packing target>]): a "SearchEngines"
# folder beside <program> holding what the packing target (search_engines
# by default) packed. It is brought up to date at every build of the
# program, not only when the program is linked again, so that an edited
# engine reaches the program without a change to its code.
function(serplow_search_engines program)
  set(packing search_engines)
  if(ARGC GREATER 1)
    set(packing ${ARGV1})
  endif()
  get_property(packed TARGET ${packing} PROPERTY SERPLOW_PACKED_DIR)
  add_custom_target(${program}_search_engines
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${packed}
            $<TARGET_FILE_DIR:${program}>/SearchEngines
    DEPENDS ${packing}
    COMMENT "Search engines beside ${program}")
  add_dependencies(${program} ${program}_search_engines)
  # Programs built into one folder share its copy: two copies into the same
  # folder at once can fail, so each waits for the one before it.
  get_target_property(folder ${program} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  string(MD5 key "${folder}")
  get_property(previous GLOBAL PROPERTY SERPLOW_ENGINES_COPY_${key})
  if(previous)
    add_dependencies(${program}_search_engines ${previous})
  endif()
  set_property(GLOBAL PROPERTY SERPLOW_ENGINES_COPY_${key} ${program}_search_engines)
endfunction()
