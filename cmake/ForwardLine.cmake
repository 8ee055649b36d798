# Every module is one static library made of the sources of its folder.
# Component types register themselves from static initialisers, so anything
# that runs scenes links modules whole (fl_link_whole) or the linker would
# drop the registrations of types nothing names directly.
function(fl_module name)
  cmake_parse_arguments(M "" "" "DEPS;SOURCES_DIRS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  if(M_SOURCES_DIRS)
    set(dirs ${M_SOURCES_DIRS})
  endif()
  set(srcs "")
  foreach(d ${dirs})
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    # A module whose folder has no sources yet still links.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "")
    list(APPEND srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC FL_ASSETS_DIR="${FL_ASSETS_DIR}")
  if(M_DEPS)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  endif()
endfunction()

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
