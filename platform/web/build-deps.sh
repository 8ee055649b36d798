#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_ttf with FreeType,
# SDL2_mixer's WAV path, Bullet, SQLite) for WebAssembly, from Debian's own
# source packages, into a cache folder outside the tree. Each library is
# built once per version and recipe: it is marked done (under its version
# and recipe number) only when it installed completely, so an interrupted
# build starts that library again, and raising a version or a recipe
# number rebuilds that library alone.
#
#   platform/web/build-deps.sh        prints the prefix folder (include/, lib/)
#
# The source address is taken from this machine's own apt sources, read
# through a private source list and lists folder: the system's apt
# configuration and state are left as they are.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=${FL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/forwardline-web}
jobs=${FL_WEB_JOBS:-$(nproc)}

# Debian source package, version, recipe number (raise it with any change
# to that library's build below).
sdl2=(libsdl2 2.26.5+dfsg-1 2)
freetype=(freetype 2.12.1+dfsg-5+deb12u4 1)
sdl2ttf=(libsdl2-ttf 2.20.1+dfsg-2 1)
sdl2mixer=(libsdl2-mixer 2.6.2+dfsg-2 3)
bullet=(bullet 3.24+dfsg-2 1)
sqlite=(sqlite3 3.40.1-2+deb12u2 1)

# One prefix per compiler: objects of another emscripten do not mix.
key=$(emcc --version | sed -n 1p | sha256sum | cut -c1-12)
prefix=$cache/prefix-$key
work=$cache/work-$key
mkdir -p "$prefix/include" "$prefix/lib" "$work"

log() { echo "web-deps: $*" >&2; }

aptdir=$cache/apt
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$aptdir/sources.list.d"
          -o Dir::State::Lists="$aptdir/lists" -o Dir::Cache="$aptdir/cache"
          -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Debug::NoLocking=1
          -o APT::Sandbox::User="$(id -un)")
apt_ready=
apt_prepare() {
  [ -n "$apt_ready" ] && return
  mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
  rm -f "$aptdir/sources.list.d/"*
  # The binary entries of this machine, turned into source entries.
  local f n=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    # The count goes up apart: an expansion in an external command's
    # redirection is made after the fork, so it would not stay raised.
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$aptdir/sources.list.d/src$n.sources"
    n=$((n + 1))
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -nE 's/^deb[[:space:]]+/deb-src /p' "$f" >"$aptdir/sources.list.d/src$n.list"
    n=$((n + 1))
  done
  log "reading the source package lists"
  apt-get "${apt_opts[@]}" -qq update
  apt_ready=1
}

# Unpacks a Debian source package (with Debian's patches) into $work/NAME.
fetch() {
  local name=$1 version=$2 dir=$work/$1-$2
  if [ -f "$dir/.unpacked" ]; then echo "$dir"; return; fi
  apt_prepare
  rm -rf "$dir" "$work/dl-$name"
  mkdir -p "$work/dl-$name"
  (cd "$work/dl-$name" && apt-get "${apt_opts[@]}" -qq source --download-only "$name=$version" >&2)
  dpkg-source --no-check -x "$work/dl-$name"/*.dsc "$dir" >&2
  rm -rf "$work/dl-$name"
  touch "$dir/.unpacked"
  echo "$dir"
}

# The mark names the library's version and recipe.
done_mark() {
  local -n recipe=$1
  echo "$prefix/.done-$1-${recipe[1]}-r${recipe[2]}"
}
have() { [ -f "$(done_mark "$1")" ]; }

# Debian's emscripten runs its JavaScript optimiser on node, which finds
# Debian's acorn only here when node is not Debian's own build.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
cflags="-O2"

# Compiles C sources in parallel into one archive: compile_archive LIB FLAGS -- FILES.
compile_archive() {
  local lib=$1; shift
  local flags=()
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  local objdir=$work/objs-$(basename "$lib" .a) f i=0 objs=()
  rm -rf "$objdir"
  mkdir -p "$objdir"
  for f in "$@"; do
    local o=$objdir/$((i++))-$(basename "$f" .c).o
    emcc $cflags -w "${flags[@]}" -c "$f" -o "$o" &
    objs+=("$o")
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  done
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n; done
  rm -f "$lib"
  emar rcs "$lib" "${objs[@]}"
}

build_sdl2() {
  have sdl2 && return
  log "SDL2 ${sdl2[1]}"
  local src; src=$(fetch "${sdl2[@]}")
  # SDL carries its browser configuration (SDL_config_emscripten.h), so
  # its sources are compiled directly, as emscripten's own port does: a
  # configure step would run hundreds of slow compiler checks. Generic code
  # plus the browser's backends for video, events, touch, audio and timers;
  # files of features the configuration leaves out compile to nothing.
  local s=$src/src files=()
  shopt -s nullglob
  files=("$s"/*.c "$s"/atomic/*.c "$s"/audio/*.c "$s"/cpuinfo/*.c "$s"/dynapi/*.c "$s"/events/*.c
         "$s"/file/*.c "$s"/haptic/*.c "$s"/joystick/*.c "$s"/libm/*.c "$s"/locale/*.c "$s"/misc/*.c
         "$s"/power/*.c "$s"/render/*.c "$s"/render/software/*.c "$s"/render/opengles2/*.c
         "$s"/sensor/*.c "$s"/stdlib/*.c "$s"/thread/*.c "$s"/timer/*.c "$s"/video/*.c
         "$s"/video/yuv2rgb/*.c
         "$s"/audio/emscripten/*.c "$s"/audio/dummy/*.c "$s"/audio/disk/*.c "$s"/joystick/emscripten/*.c
         "$s"/sensor/dummy/*.c "$s"/haptic/dummy/*.c "$s"/loadso/dlopen/*.c "$s"/thread/generic/*.c
         "$s"/timer/unix/*.c "$s"/video/emscripten/*.c "$s"/video/dummy/*.c "$s"/power/emscripten/*.c
         "$s"/filesystem/emscripten/*.c "$s"/locale/emscripten/*.c "$s"/misc/emscripten/*.c)
  shopt -u nullglob
  compile_archive "$prefix/lib/libSDL2.a" -I"$src/include" -- "${files[@]}"
  mkdir -p "$prefix/include/SDL2"
  cp "$src"/include/*.h "$prefix/include/SDL2/"
  touch "$(done_mark sdl2)"
}

build_freetype() {
  have freetype && return
  log "FreeType ${freetype[1]}"
  local src; src=$(fetch "${freetype[@]}")
  rm -rf "$work/ft-build"
  # Outline fonts only: no compressed or bitmap-in-PNG fonts, no shaping.
  emcmake cmake -S "$src" -B "$work/ft-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$cflags" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON >&2
  cmake --build "$work/ft-build" -j"$jobs" >&2
  cmake --install "$work/ft-build" >&2
  touch "$(done_mark freetype)"
}

build_sdl2ttf() {
  have sdl2ttf && return
  log "SDL2_ttf ${sdl2ttf[1]}"
  local src; src=$(fetch "${sdl2ttf[@]}")
  # One source file; compiled directly against our own SDL2 and FreeType.
  emcc $cflags -c "$src/SDL_ttf.c" -o "$work/SDL_ttf.o" \
    -I"$prefix/include/SDL2" -I"$prefix/include/freetype2" -DTTF_USE_HARFBUZZ=0
  rm -f "$prefix/lib/libSDL2_ttf.a"
  emar rcs "$prefix/lib/libSDL2_ttf.a" "$work/SDL_ttf.o"
  cp "$src/SDL_ttf.h" "$prefix/include/SDL2/"
  touch "$(done_mark sdl2ttf)"
}

build_sdl2mixer() {
  have sdl2mixer && return
  log "SDL2_mixer ${sdl2mixer[1]} (WAV only)"
  local src; src=$(fetch "${sdl2mixer[@]}")
  compile_archive "$prefix/lib/libSDL2_mixer.a" -I"$prefix/include/SDL2" -I"$src/include" -I"$src/src" \
    -I"$src/src/codecs" -DMUSIC_WAV -- "$src"/src/*.c "$src"/src/codecs/music_wav.c \
    "$src"/src/codecs/load_aiff.c "$src"/src/codecs/load_voc.c "$src"/src/codecs/mp3utils.c
  cp "$src"/include/SDL_mixer.h "$prefix/include/SDL2/"
  touch "$(done_mark sdl2mixer)"
}

build_bullet() {
  have bullet && return
  log "Bullet ${bullet[1]}"
  local src; src=$(fetch "${bullet[@]}")
  rm -rf "$work/bullet-build"
  emcmake cmake -S "$src" -B "$work/bullet-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_CXX_FLAGS="$cflags" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF >&2
  # The collision world, rigid bodies and their maths; nothing else is linked.
  cmake --build "$work/bullet-build" -j"$jobs" --target BulletDynamics BulletCollision LinearMath >&2
  mkdir -p "$prefix/include/bullet"
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  find "$work/bullet-build" -name 'libBulletDynamics.a' -o -name 'libBulletCollision.a' -o -name 'libLinearMath.a' |
    xargs -I{} cp {} "$prefix/lib/"
  touch "$(done_mark bullet)"
}

build_sqlite() {
  have sqlite && return
  log "SQLite ${sqlite[1]}"
  local src; src=$(fetch "${sqlite[@]}")
  rm -rf "$work/sqlite-build"
  mkdir -p "$work/sqlite-build"
  # The amalgamation is generated by the native tools (tclsh), then compiled
  # once for the browser, where there are no threads and no extensions to load.
  (cd "$work/sqlite-build" && "$src/configure" --disable-tcl >/dev/null && make -j"$jobs" sqlite3.c >&2)
  emcc $cflags -c "$work/sqlite-build/sqlite3.c" -o "$work/sqlite-build/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite-build/sqlite3.o"
  cp "$work/sqlite-build/sqlite3.h" "$prefix/include/"
  touch "$(done_mark sqlite)"
}

missing=0
for lib in sdl2 freetype sdl2ttf sdl2mixer bullet sqlite; do have "$lib" || missing=1; done
if [ "$missing" = 1 ]; then
  # Once here, not in fetch: fetch runs in a subshell.
  apt_prepare
  started=$SECONDS
fi
build_sdl2
build_freetype
build_sdl2ttf
build_sdl2mixer
build_bullet
build_sqlite
[ "$missing" = 1 ] && log "built in $((SECONDS - started)) s into $prefix"
echo "$prefix"
