# The game's folders as layers. Each folder of src/ is one library; it may include and link only the
# folders it names in DEPS (and what those may use), and only folders declared before it, so the order
# of the crumble_layer() calls in CMakeLists.txt is the order of the layers, lowest first, and no cycle
# can be written down. The includes are checked against the same table on every build.

# crumble_layer(<folder> [INTERFACE] [RECURSE] [CHECK_ONLY] [DEPS <folder>...] [LIBS <target>...]
#               [FILES <file below src/>...])
#   folder     path below src/, e.g. board or platform/headless; the target is crumble_<folder with _>
#   INTERFACE  headers only
#   RECURSE    sources of subfolders belong to it too (board/fx); otherwise subfolders are layers of
#              their own (platform/headless)
#   CHECK_ONLY no library: a part this build leaves out (the SDL backend of a headless build) keeps its
#              place in the include check, so no file below it can start to include it unnoticed
#   FILES      the layer is these files of a folder, not a folder (app/window: the window program's
#              files in app/); no library, the program that owns them compiles them
function(crumble_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 L "INTERFACE;RECURSE;CHECK_ONLY" "" "DEPS;LIBS;FILES")
  string(REPLACE "/" "_" id "${folder}")
  set(target crumble_${id})
  set(allowed "${folder}")
  set(dep_targets "")
  foreach(dep ${L_DEPS})
    get_property(dep_allowed GLOBAL PROPERTY CRUMBLE_LAYER_ALLOWED_${dep})
    if(NOT dep_allowed)
      message(FATAL_ERROR "layer ${folder} uses ${dep}, which is not a layer declared below it")
    endif()
    list(APPEND allowed ${dep_allowed})
    string(REPLACE "/" "_" dep_id "${dep}")
    list(APPEND dep_targets crumble_${dep_id})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY CRUMBLE_LAYER_ALLOWED_${folder} "${allowed}")
  set_property(GLOBAL APPEND PROPERTY CRUMBLE_LAYERS "${folder}")
  set_property(GLOBAL PROPERTY CRUMBLE_LAYER_FILES_${folder} "${L_FILES}")

  if(L_CHECK_ONLY OR L_FILES)
    return()
  endif()
  if(L_INTERFACE)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${dep_targets} ${L_LIBS})
    return()
  endif()
  if(L_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  endif()
  if(NOT srcs)
    message(FATAL_ERROR "layer ${folder} has no sources; declare it INTERFACE")
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${CRUMBLE_WARNINGS})
  target_link_libraries(${target} PUBLIC ${dep_targets} ${L_LIBS})
endfunction()

# The folders outside src/ that belong to a layer (tools/ is part of the program).
# crumble_layer_extra(<layer> <folder relative to the source tree>...)
function(crumble_layer_extra layer)
  set_property(GLOBAL APPEND PROPERTY CRUMBLE_LAYER_EXTRA_${layer} ${ARGN})
endfunction()

# Writes the table of layers and adds the build step that checks every include against it. Each file
# of a layer (and of its extra folders) is scanned by the compiler itself (cmake/scan_includes.cmake),
# so an include is held to the table however it is spelt: "x/y.h", <x/y.h> or "../x/y.h". A file is
# scanned again only when it or a header it reads changes.
function(crumble_check_layers)
  get_property(layers GLOBAL PROPERTY CRUMBLE_LAYERS)
  set(table "${CMAKE_BINARY_DIR}/crumble_layers.cmake")
  set(text "# Generated from CMakeLists.txt: layer -> the layers it may include.\nset(LAYERS \"${layers}\")\n")
  set(globs "${CMAKE_SOURCE_DIR}/src/*.h" "${CMAKE_SOURCE_DIR}/src/*.cpp")
  foreach(layer ${layers})
    get_property(allowed GLOBAL PROPERTY CRUMBLE_LAYER_ALLOWED_${layer})
    get_property(extra GLOBAL PROPERTY CRUMBLE_LAYER_EXTRA_${layer})
    get_property(files GLOBAL PROPERTY CRUMBLE_LAYER_FILES_${layer})
    string(APPEND text "set(\"ALLOWED_${layer}\" \"${allowed}\")\nset(\"EXTRA_${layer}\" \"${extra}\")\n"
                       "set(\"FILES_${layer}\" \"${files}\")\n")
    foreach(dir ${extra})
      list(APPEND globs "${CMAKE_SOURCE_DIR}/${dir}/*.h" "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
    endforeach()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  set(scan_dir "${CMAKE_BINARY_DIR}/layer_scan")
  set(scans "")
  set(scanned "")
  foreach(f ${sources})
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${f}")
    set(out "${scan_dir}/${rel}.inc")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DROOT=${CMAKE_SOURCE_DIR} -DSRC=${f} -DOUT=${out}
              -P ${CMAKE_SOURCE_DIR}/cmake/scan_includes.cmake
      DEPENDS "${f}" "${CMAKE_SOURCE_DIR}/cmake/scan_includes.cmake"
      DEPFILE "${out}.d"
      VERBATIM)
    list(APPEND scans "${out}")
    list(APPEND scanned "${rel}")
  endforeach()
  string(APPEND text "set(SCANNED \"${scanned}\")\nset(SCANS \"${scan_dir}\")\n")
  file(WRITE "${table}" "${text}")
  add_custom_target(crumble_layers ALL
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DTABLE=${table}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${scans}
    COMMENT "Checking that no folder includes a layer above it"
    VERBATIM)
  foreach(layer ${layers})
    string(REPLACE "/" "_" id "${layer}")
    if(NOT TARGET crumble_${id})
      continue()  # CHECK_ONLY or FILES: no library of its own
    endif()
    get_target_property(type crumble_${id} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(crumble_${id} crumble_layers)
    endif()
  endforeach()
endfunction()
