#!/bin/sh
# Installs the build into a staging folder as a package would (DESTDIR), then
# plays a short script with the installed game from an unrelated working
# folder: it must find its own copy of the assets and, in a window build, its
# window and sound modules, with nothing read from the build or source tree.
#   installed_game.sh BUILD_DIR WORK_DIR SCRIPT WINDOW(0|1)
set -eu
build=$1 work=$2 script=$3 window=$4
rm -rf "$work"
mkdir -p "$work/elsewhere"
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log"
root=$stage/usr
fail() { echo "installed_game: $*" >&2; exit 1; }

for f in bin/forwardline share/applications/org.forwardline.game.desktop \
         share/metainfo/org.forwardline.game.metainfo.xml \
         share/icons/hicolor/256x256/apps/org.forwardline.game.png \
         share/icons/hicolor/48x48/apps/org.forwardline.game.png \
         share/doc/forwardline/THIRD-PARTY-NOTICES.txt \
         share/forwardline/build.json share/forwardline/fonts/DejaVuSans.ttf \
         share/forwardline/fonts/LICENSE-DejaVu.txt; do
  [ -f "$root/$f" ] || fail "$f is not installed"
done
[ "$window" = 0 ] || [ -f "$root/lib/forwardline/forwardline-window.so" ] || fail "the window module is not installed"
[ "$window" = 0 ] || [ -f "$root/lib/forwardline/forwardline-sound.so" ] || fail "the sound module is not installed"
grep -qx 'Exec=forwardline' "$root/share/applications/org.forwardline.game.desktop" || fail "the launcher does not run forwardline"
grep -qx 'Icon=org.forwardline.game' "$root/share/applications/org.forwardline.game.desktop" || fail "the launcher names another icon"

cd "$work/elsewhere"
"$root/bin/forwardline" --headless --script "$script" --data-dir "$work/data" >"$work/run.log" 2>&1 ||
  { cat "$work/run.log" >&2; fail "the installed game failed its script"; }

# The installed copy is the one read: without its main menu the game stops,
# naming the installed file.
mv "$root/share/forwardline/scenes/MainMenu.json" "$work/MainMenu.json"
if "$root/bin/forwardline" --headless --script "$script" --data-dir "$work/data2" >"$work/broken.log" 2>&1; then
  fail "the game ran without its installed main menu: it reads assets from elsewhere"
fi
grep -q "MainMenu.json" "$work/broken.log" || { cat "$work/broken.log" >&2; fail "the failure does not name the missing scene"; }
mv "$work/MainMenu.json" "$root/share/forwardline/scenes/MainMenu.json"

if [ "$window" = 1 ]; then
  # Without a display the window cannot open, but the module must load: the
  # game reports the display, not a missing module, and plays on headless.
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$root/bin/forwardline" --frames 3 --data-dir "$work/data3" \
    >"$work/window.log" 2>&1 || { cat "$work/window.log" >&2; fail "the installed game without a display failed"; }
  if grep -q "window module" "$work/window.log"; then
    cat "$work/window.log" >&2; fail "the installed game did not find its window module"
  fi
fi
echo "installed_game: ok"
