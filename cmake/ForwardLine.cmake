# Every module is one static library made of the sources of one folder
# (platform/engine -> fl_engine, game/mission -> fl_game_mission). A module
# names every module it includes from in DEPS; tests/module_graph checks that
# against the includes and that the graph has no cycle.
#
# Component types register themselves from static initialisers, so anything
# that runs scenes links modules whole (fl_link_modules) or the linker would
# drop the registrations of types nothing names directly.
#
# BACKEND marks a module that a program links on purpose; fl_link_modules
# leaves it out. LOADABLE makes a module a shared object that a program loads
# while it runs (the desktop window): it takes the headers of the modules it
# names, not their code, which it finds in the executable that loads it, so
# both share one copy of the engine. fl_link_modules leaves it out too.
# Precompiled headers: what nearly every file reads and nothing in the tree
# changes (the standard library, json). fl_engine builds it and every static
# module of the same flags reuses it; the tests share one of their own. A
# header of ours in it would rebuild everything whenever it changed.
set(FL_PCH_HEADERS <algorithm> <cmath> <cstdint> <functional> <map> <memory> <optional> <string>
    <type_traits> <typeindex> <unordered_map> <vector> <nlohmann/json.hpp>)

function(fl_precompile target)
  cmake_parse_arguments(P "" "REUSE_FROM" "HEADERS" ${ARGN})
  if(P_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${P_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${P_HEADERS})
  endif()
endfunction()

# Product code (modules, the app, the tools) builds with warnings as errors.
function(fl_product target)
  if(FL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(fl_module name)
  cmake_parse_arguments(M "BACKEND;LOADABLE" "FOLDER" "DEPS" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/${M_FOLDER})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    # A module whose folder has no sources yet still links.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "")
    list(APPEND srcs ${stub})
  endif()
  set(modules "")
  set(others "")
  foreach(d ${M_DEPS})
    if(d MATCHES "^fl_")
      list(APPEND modules ${d})
    else()
      list(APPEND others ${d})
    endif()
  endforeach()
  list(LENGTH srcs count)
  if(FL_BATCHED AND count GREATER 1)
    set(batched ON)
  else()
    set(batched OFF)
  endif()
  if(M_LOADABLE)
    add_library(${name} MODULE ${srcs})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${batched} UNITY_BUILD_BATCH_SIZE ${FL_BATCH_SIZE})
    fl_product(${name})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE FL_ASSETS_DIR="${FL_ASSETS_DIR}")
    # What the named modules need of others (header-only libraries) comes along.
    foreach(d ${modules})
      target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${d},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    if(others)
      target_link_libraries(${name} PRIVATE ${others})
    endif()
  else()
    add_library(${name} STATIC ${srcs})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${batched} UNITY_BUILD_BATCH_SIZE ${FL_BATCH_SIZE})
    if(FL_FUZZ)
      # Coverage for the fuzzers in the code they reach (not in the tests:
      # clang 14 cannot instrument some of their coroutines).
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    fl_product(${name})
    if(name STREQUAL "fl_engine")
      fl_precompile(${name} HEADERS ${FL_PCH_HEADERS})
    else()
      fl_precompile(${name} REUSE_FROM fl_engine)
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${name} PUBLIC FL_ASSETS_DIR="${FL_ASSETS_DIR}")
    if(M_DEPS)
      target_link_libraries(${name} PUBLIC ${M_DEPS})
    endif()
  endif()
  list(JOIN modules "," modules)
  set_property(GLOBAL APPEND PROPERTY FL_MODULE_GRAPH "${name}:${M_FOLDER}:${modules}")
  if(NOT M_BACKEND AND NOT M_LOADABLE)
    set_property(GLOBAL APPEND PROPERTY FL_MODULES ${name})
  endif()
endfunction()

# Links `target` with the given libraries whole.
function(fl_link_whole target)
  set(files "")
  foreach(lib ${ARGN})
    list(APPEND files "$<TARGET_FILE:${lib}>")
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
  # The archives again, whole, ahead of everything; the usual link line after
  # them finds nothing left to pull from them.
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
endfunction()

# Links `target` with every module of the platform and the game, whole.
function(fl_link_modules target)
  get_property(modules GLOBAL PROPERTY FL_MODULES)
  fl_link_whole(${target} ${modules})
endfunction()

# Writes the module graph (one line a module: name:folder:dep,dep) for the check.
function(fl_write_module_graph file)
  get_property(graph GLOBAL PROPERTY FL_MODULE_GRAPH)
  list(JOIN graph "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()
