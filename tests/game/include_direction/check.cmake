# Fails when a game source includes a folder that its own folder may not depend on. The game's
# folders form one line, each depending only on those before it (docs/game-architecture.md):
#   core <- services <- gameplay <- screens <- app
# Run as: cmake -DVQ_GAME_DIR=<folder with the game's folders> -P check.cmake
set(order core services gameplay screens app)
if(NOT IS_DIRECTORY "${VQ_GAME_DIR}")
  message(FATAL_ERROR "include direction: no folder '${VQ_GAME_DIR}'")
endif()

file(GLOB_RECURSE sources RELATIVE "${VQ_GAME_DIR}" "${VQ_GAME_DIR}/*.h" "${VQ_GAME_DIR}/*.cpp")
set(wrong "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  list(FIND order "${folder}" rank)
  if(rank LESS 0)
    continue()
  endif()
  file(STRINGS "${VQ_GAME_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" target "${line}")
    list(FIND order "${target}" targetRank)
    if(targetRank GREATER rank)
      string(STRIP "${line}" line)
      list(APPEND wrong "${source}: ${line} (${folder} may not depend on ${target})")
    endif()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "include direction:\n  ${text}")
endif()
