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
sdl2=(libsdl2 2.26.5+dfsg-1 3)
freetype=(freetype 2.12.1+dfsg-5+deb12u4 2)
sdl2ttf=(libsdl2-ttf 2.20.1+dfsg-2 2)
sdl2mixer=(libsdl2-mixer 2.6.2+dfsg-2 4)
bullet=(bullet 3.24+dfsg-2 2)
sqlite=(sqlite3 3.40.1-2+deb12u2 2)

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

# emcc is a Python program that starts clang: about 0.7 s of a core a file
# before clang does any work, which across the few hundred files below costs
# more than the compiles of some libraries. Compiling only (-c), it adds its
# target, sysroot and definitions, which --cflags prints, and nothing after;
# so the sources go to that clang with those flags, and the objects are the
# same bytes emcc writes. The compiler wrapper (a cache) is honoured as emcc
# honours it.
wasm_flags=() wasm_cc='' wasm_cxx=''
wasm_prepare() {
  read -ra wasm_flags <<<"$(emcc --cflags)"
  [ "${#wasm_flags[@]}" -gt 0 ]
  local llvm version
  llvm=$(em-config LLVM_ROOT)
  version=$(em-config CLANG_ADD_VERSION 2>/dev/null || true)
  wasm_cc=$llvm/clang${version:+-$version}
  wasm_cxx=$llvm/clang++${version:+-$version}
}
# wasm_compile FLAGS... -c SOURCE -o OBJECT; C++ by the file's name, as emcc does.
wasm_compile() {
  local cc=$wasm_cc a
  for a in "$@"; do case "$a" in *.cpp|*.cc|*.cxx) cc=$wasm_cxx ;; esac; done
  ${EM_COMPILER_WRAPPER:+$EM_COMPILER_WRAPPER} "$cc" "${wasm_flags[@]}" "$@"
}

# Compiles sources in parallel into one archive: compile_archive LIB FLAGS -- FILES.
# A subshell, so that it waits for its own compiles only, not for the steps
# running beside it.
compile_archive() (
  local lib=$1; shift
  local flags=()
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  local objdir=$work/objs-$(basename "$lib" .a) f i=0 objs=()
  rm -rf "$objdir"
  mkdir -p "$objdir"
  for f in "$@"; do
    local o=$objdir/$((i++))-$(basename "$f" .c).o
    wasm_compile $cflags -w "${flags[@]}" -c "$f" -o "$o" &
    objs+=("$o")
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  done
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n; done
  rm -f "$lib"
  emar rcs "$lib" "${objs[@]}"
)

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
  # Compiled directly, as FreeType's own CMake build would for a Unix
  # system, without its configure step of slow compiler checks: its
  # configuration is ftconfig.h from the Unix template with unistd.h and
  # fcntl.h present, and the stock ftoption.h, which leaves out compressed
  # and bitmap-in-PNG fonts and shaping (no zlib, bzip2, libpng, HarfBuzz or
  # Brotli). The modules are the stock ftmodule.h's.
  local cfg=$work/ft-config
  rm -rf "$cfg"
  mkdir -p "$cfg/freetype/config"
  sed -E 's/#undef +(HAVE_UNISTD_H|HAVE_FCNTL_H)$/#define \1 1/' "$src/builds/unix/ftconfig.h.in" \
    >"$cfg/freetype/config/ftconfig.h"
  grep -q '^#define HAVE_UNISTD_H 1' "$cfg/freetype/config/ftconfig.h"
  cp "$src/include/freetype/config/ftoption.h" "$cfg/freetype/config/"
  local s=$src/src files=()
  files=("$s"/autofit/autofit.c "$s"/base/ftbase.c "$s"/base/ftbbox.c "$s"/base/ftbdf.c "$s"/base/ftbitmap.c
         "$s"/base/ftcid.c "$s"/base/ftfstype.c "$s"/base/ftgasp.c "$s"/base/ftglyph.c "$s"/base/ftgxval.c
         "$s"/base/ftinit.c "$s"/base/ftmm.c "$s"/base/ftotval.c "$s"/base/ftpatent.c "$s"/base/ftpfr.c
         "$s"/base/ftstroke.c "$s"/base/ftsynth.c "$s"/base/fttype1.c "$s"/base/ftwinfnt.c "$s"/base/ftdebug.c
         "$s"/bdf/bdf.c "$s"/bzip2/ftbzip2.c "$s"/cache/ftcache.c "$s"/cff/cff.c "$s"/cid/type1cid.c
         "$s"/gzip/ftgzip.c "$s"/lzw/ftlzw.c "$s"/pcf/pcf.c "$s"/pfr/pfr.c "$s"/psaux/psaux.c
         "$s"/pshinter/pshinter.c "$s"/psnames/psnames.c "$s"/raster/raster.c "$s"/sdf/sdf.c "$s"/sfnt/sfnt.c
         "$s"/smooth/smooth.c "$s"/svg/svg.c "$s"/truetype/truetype.c "$s"/type1/type1.c "$s"/type42/type42.c
         "$s"/winfonts/winfnt.c "$src"/builds/unix/ftsystem.c)
  compile_archive "$prefix/lib/libfreetype.a" -O3 -DNDEBUG -fvisibility=hidden -DFT2_BUILD_LIBRARY \
    -I"$cfg" -I"$src/include" -I"$cfg/freetype/config" -- "${files[@]}"
  # The public headers, with the configuration the library was built with.
  rm -rf "$prefix/include/freetype2"
  mkdir -p "$prefix/include/freetype2"
  (cd "$src/include" && find . -name '*.h' -not -path '*/internal/*' -exec cp --parents {} "$prefix/include/freetype2/" \;)
  cp "$cfg"/freetype/config/*.h "$prefix/include/freetype2/freetype/config/"
  touch "$(done_mark freetype)"
}

build_sdl2ttf() {
  have sdl2ttf && return
  log "SDL2_ttf ${sdl2ttf[1]}"
  local src; src=$(fetch "${sdl2ttf[@]}")
  # One source file; compiled directly against our own SDL2 and FreeType.
  wasm_compile $cflags -c "$src/SDL_ttf.c" -o "$work/SDL_ttf.o" \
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
  # The collision world, rigid bodies and their maths; nothing else is
  # linked. Every source of the three, compiled directly with the flags of
  # Bullet's own optimised build: its CMake configure costs more than the
  # compiles on a small machine.
  local lib
  for lib in LinearMath BulletCollision BulletDynamics; do
    local files=()
    mapfile -t files < <(find "$src/src/$lib" -name '*.cpp' | sort)
    [ "${#files[@]}" -gt 0 ]
    compile_archive "$prefix/lib/lib$lib.a" -O3 -DNDEBUG -I"$src/src" -- "${files[@]}"
  done
  mkdir -p "$prefix/include/bullet"
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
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
  wasm_compile $cflags -c "$work/sqlite-build/sqlite3.c" -o "$work/sqlite-build/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite-build/sqlite3.o"
  cp "$work/sqlite-build/sqlite3.h" "$prefix/include/"
  touch "$(done_mark sqlite)"
}

# Steps that keep one core busy (SQLite's native tools and its one large
# file, SDL2_ttf's one file) run beside the others' parallel compiles.
# Any of them failing fails the script; one still running when the script
# stops is ended with it, and having left no mark, is built again next time.
beside=()
alongside() { "$@" & beside+=("$!"); }
join_beside() {
  local pid
  while [ "${#beside[@]}" -gt 0 ]; do
    pid=${beside[0]}
    wait "$pid"
    beside=("${beside[@]:1}")
  done
}
# A process and all it started, the process first.
process_tree() {
  local child
  echo "$1"
  for child in $(pgrep -P "$1"); do process_tree "$child"; done
}
end_beside() {
  local pid
  for pid in "${beside[@]}"; do
    # shellcheck disable=SC2046
    kill $(process_tree "$pid") 2>/dev/null || true
  done
}
trap end_beside EXIT
# A signal ends the script through exit, so that the line above runs.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

missing=0
for lib in sdl2 freetype sdl2ttf sdl2mixer bullet sqlite; do have "$lib" || missing=1; done
if [ "$missing" = 1 ]; then
  # Once here, not in fetch: fetch runs in a subshell.
  apt_prepare
  wasm_prepare
  started=$SECONDS
fi
alongside build_sqlite
build_sdl2
build_freetype
# SDL2_ttf needs the headers of the two above.
alongside build_sdl2ttf
build_sdl2mixer
build_bullet
join_beside
[ "$missing" = 1 ] && log "built in $((SECONDS - started)) s into $prefix"
echo "$prefix"
