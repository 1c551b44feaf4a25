# Fails when a source includes a header of a folder that its own folder may not depend on. The
# folders form one line, each depending only on those before it: the game's
# (docs/game-architecture.md) and the engine's sources (docs/engine.md).
# Run as: cmake -DVQ_DIR=<folder holding the folders> -DVQ_ORDER=<folders, first first, by commas>
#               -P include_direction.cmake
# A folder may be a path (backends/sdl); a file or include belongs to the longest that starts it.
if(NOT IS_DIRECTORY "${VQ_DIR}")
  message(FATAL_ERROR "include direction: no folder '${VQ_DIR}'")
endif()
string(REPLACE "," ";" order "${VQ_ORDER}")

# Sets `out` to the rank of the folder `path` lies in, -1 for none of the line's.
function(rank_of path out)
  set(best -1)
  set(bestLength 0)
  set(i 0)
  foreach(folder IN LISTS order)
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${folder}/" AND length GREATER bestLength)
      set(best ${i})
      set(bestLength ${length})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${VQ_DIR}" "${VQ_DIR}/*.h" "${VQ_DIR}/*.cpp")
set(wrong "")
foreach(source IN LISTS sources)
  rank_of("${source}" rank)
  if(rank LESS 0)
    continue()
  endif()
  list(GET order ${rank} folder)
  file(STRINGS "${VQ_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    rank_of("${included}" targetRank)
    if(targetRank GREATER rank)
      list(GET order ${targetRank} target)
      string(STRIP "${line}" line)
      list(APPEND wrong "${source}: ${line} (${folder} may not depend on ${target})")
    endif()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "include direction:\n  ${text}")
endif()
