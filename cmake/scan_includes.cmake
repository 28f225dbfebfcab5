# cmake -DCXX=<compiler> -DROOT=<source tree> -DSRC=<file> -DOUT=<list> -P scan_includes.cmake
# Writes to OUT the files SRC includes itself, one absolute path a line, as the compiler resolves them
# (-H prints the include tree; its first level is SRC's own includes), so "...", <...> and "../..."
# are all found where the build finds them. OUT.d, the compiler's dependency list of SRC, tells the
# build when to scan again. A header the include paths do not hold (a library's) is left out.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${CXX}" -std=c++20 "-I${ROOT}/src" "-I${ROOT}" -DCRUMBLE_HAVE_SDL=1
          -MM -MG -H -MT "${OUT}" -MF "${OUT}.d" -x c++ "${SRC}"
  OUTPUT_QUIET
  ERROR_VARIABLE tree
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SRC}: the compiler cannot list its includes:\n${tree}")
endif()

string(REPLACE "\n" ";" lines "${tree}")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\. (.+)$")
    cmake_path(ABSOLUTE_PATH CMAKE_MATCH_1 BASE_DIRECTORY "${ROOT}" NORMALIZE OUTPUT_VARIABLE path)
    list(APPEND found "${path}")
  endif()
endforeach()
list(JOIN found "\n" text)
file(WRITE "${OUT}" "${text}\n")
