# Checks the include lines under ROOT against the layering rules that hold
# whatever the module graph declares:
#  - nothing under platform/ includes anything of game/;
#  - the renderer (platform/render) includes nothing of the kit (platform/kit);
#  - platform/engine/World.h is the engine's own: only platform/engine and the
#    engine's tests include it.
# Run: cmake -DROOT=. -P cmake/CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(faults "")
file(GLOB_RECURSE srcs RELATIVE ${ROOT} ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp ${ROOT}/game/*.h
     ${ROOT}/game/*.cpp ${ROOT}/app/*.h ${ROOT}/app/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/bench/*.cpp
     ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp)
list(FILTER srcs EXCLUDE REGEX "^tests/fixtures/")
foreach(rel ${srcs})
  file(STRINGS ${ROOT}/${rel} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(inc ${includes})
    string(REGEX MATCH "\"([^\"]+)\"" _ "${inc}")
    set(path ${CMAKE_MATCH_1})
    if(rel MATCHES "^platform/" AND path MATCHES "^game/")
      list(APPEND faults "${rel} includes \"${path}\": the platform never includes the game")
    endif()
    if(rel MATCHES "^platform/render/" AND path MATCHES "^platform/kit/")
      list(APPEND faults "${rel} includes \"${path}\": the renderer includes nothing of the kit")
    endif()
    if(path STREQUAL "platform/engine/World.h" AND NOT rel MATCHES "^(platform|tests/platform)/engine/")
      list(APPEND faults "${rel} includes \"${path}\": the world is internal to the engine")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "layering:\n  ${text}")
endif()
list(LENGTH srcs count)
message(STATUS "layering: ${count} files, the platform below the game, the renderer apart from the kit, the world internal")
