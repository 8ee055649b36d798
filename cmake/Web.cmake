# The browser build (preset `web`, emscripten's toolchain): the libraries come
# from the cache that platform/web/build-deps.sh fills (FL_WEB_DEPS, its
# prefix folder), the header-only ones from the system's own packages, each
# given by name so that the rest of /usr/include never reaches the compiler.
if(NOT FL_WEB_DEPS OR NOT EXISTS "${FL_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "FL_WEB_DEPS must name the folder platform/web/build-deps.sh printed (scripts/web sets it)")
endif()

set(FL_TESTS OFF CACHE BOOL "" FORCE)
set(FL_BENCH OFF CACHE BOOL "" FORCE)

set(hdr ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${hdr})
foreach(h nlohmann stb tiny_gltf.h)
  if(NOT EXISTS /usr/include/${h})
    message(FATAL_ERROR "/usr/include/${h} is missing (scripts/setup installs it)")
  endif()
  file(CREATE_LINK /usr/include/${h} ${hdr}/${h} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${hdr})

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${FL_WEB_DEPS}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${FL_WEB_DEPS}/include)

set(BULLET_INCLUDE_DIRS ${FL_WEB_DEPS}/include/bullet)
set(BULLET_LIBRARIES ${FL_WEB_DEPS}/lib/libBulletDynamics.a ${FL_WEB_DEPS}/lib/libBulletCollision.a
  ${FL_WEB_DEPS}/lib/libLinearMath.a)

# SDL2 with SDL2_ttf (over FreeType) and SDL2_mixer; GLES 3 is WebGL 2,
# from emscripten itself.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${FL_WEB_DEPS}/include ${FL_WEB_DEPS}/include/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${FL_WEB_DEPS}/lib/libSDL2_ttf.a ${FL_WEB_DEPS}/lib/libfreetype.a
  ${FL_WEB_DEPS}/lib/libSDL2_mixer.a ${FL_WEB_DEPS}/lib/libSDL2.a)
add_library(PkgConfig::GLES INTERFACE IMPORTED)

# Routines resume through tail calls; exceptions are WebAssembly's own.
# The browser toolchain names its coroutine support experimental.
add_compile_options(-mtail-call -fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call -fwasm-exceptions)
# The game's own assets, as the page's data file mounts them.
set(FL_ASSETS_DIR "/assets")
