# cmake -DROOT=<source tree> -DTABLE=<crumble_layers.cmake> -P check_layers.cmake
# Fails, naming every offending include, when a file includes a folder its layer may not use. The
# includes are the compiler's own list of each file's includes (scan_includes.cmake, run by the build
# before this step), so a header is judged by the file it resolves to, however the include is spelt.
cmake_minimum_required(VERSION 3.25)
include("${TABLE}")

# The layer a path belongs to: the layer that names the file itself (FILES, below src/), else the
# longest layer folder (below src/) or extra folder (below the source tree, such as tools/) that
# prefixes it; empty for anything else (a system or test header).
function(layer_of path out)
  foreach(layer ${LAYERS})
    if(path IN_LIST FILES_${layer})
      set(${out} "${layer}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(best "")
  set(best_n 0)
  foreach(layer ${LAYERS})
    foreach(prefix "${layer}" ${EXTRA_${layer}})
      string(LENGTH "${prefix}" n)
      if(path MATCHES "^${prefix}/" AND n GREATER best_n)
        set(best "${layer}")
        set(best_n ${n})
      endif()
    endforeach()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(problems "")
foreach(layer ${LAYERS})
  foreach(member ${FILES_${layer}})
    if(NOT EXISTS "${ROOT}/src/${member}")
      list(APPEND problems "src/${member}: named by layer ${layer} but missing (renamed or moved?)")
    endif()
  endforeach()
endforeach()

# A path of the source tree as the layers name it: below src/, or below the tree for extra folders
# (tools/); empty outside the tree.
function(tree_path path out)
  set(${out} "" PARENT_SCOPE)
  cmake_path(IS_PREFIX ROOT "${path}" NORMALIZE inside)
  if(NOT inside)
    return()
  endif()
  set(src_root "${ROOT}/src")
  cmake_path(IS_PREFIX src_root "${path}" NORMALIZE in_src)
  if(in_src)
    file(RELATIVE_PATH rel "${ROOT}/src" "${path}")
  else()
    file(RELATIVE_PATH rel "${ROOT}" "${path}")
  endif()
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

foreach(scanned ${SCANNED})
  tree_path("${ROOT}/${scanned}" rel)
  layer_of("${rel}" layer)
  if(layer STREQUAL "")
    continue()  # a file no layer owns
  endif()
  if(NOT EXISTS "${SCANS}/${scanned}.inc")
    list(APPEND problems "${rel}: its includes were not listed (run the build, not this script alone)")
    continue()
  endif()
  file(STRINGS "${SCANS}/${scanned}.inc" includes)
  foreach(inc ${includes})
    tree_path("${inc}" target_path)
    if(target_path STREQUAL "")
      continue()  # a system or library header
    endif()
    layer_of("${target_path}" target)
    if(target STREQUAL "" OR target IN_LIST ALLOWED_${layer})
      continue()
    endif()
    list(JOIN ALLOWED_${layer} ", " may)
    list(APPEND problems "${rel}: includes \"${target_path}\": layer ${layer} may use only ${may}")
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(NOTICE "${text}")  # unformatted: one line per include, easy to grep and click
  list(LENGTH problems n)
  message(FATAL_ERROR "${n} include(s) against the layers; the crumble_layer() calls in CMakeLists.txt say who may use whom")
endif()
