#!/usr/bin/env bash
# Screenshots of the game's screens, drawn by the real renderer in a window
# under Xvfb (Mesa's software GL): the main menu, the level selection, the
# weapon shop, the first level in the middle of a fight (eight moments three
# seconds apart, as the explosions fall where and when they will) and the
# cleared screen. A fresh player plays, with the bot doing the fighting; the
# run takes about as long as the bot needs to clear the level (under a
# minute).
#
# usage: tools/screenshots.sh [OUTPUT_FOLDER]   (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."

out="$(realpath -m "${1:-build/screenshots}")"
app="${FL_APP:-build/forwardline}"
if [ ! -x "$app" ]; then
  cmake --preset dev >/dev/null
  cmake --build build -j"$(nproc)" --target forwardline
fi
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is needed (Debian package xvfb)" >&2; exit 1; }
mkdir -p "$out"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The script is written here so it can name the output folder.
cat >"$work/screens.script" <<SCRIPT
until-scene MainMenu 20
wait 1
screenshot $out/main_menu.png
click PlayBtn
until-scene LevelSelection 20
wait 1
screenshot $out/level_selection.png
click WeaponsBtn
until-scene WeaponSelection 20
wait 1
click WeaponBtn2
wait 1
screenshot $out/weapon_shop.png
click BackBtn
until-scene LevelSelection 20
click StartBtn
until-scene Level01 20
autoplay on
wait 9
$(for i in 1 2 3 4 5 6 7 8; do printf 'wait 3\nscreenshot %s/level_fight_%d.png\n' "$out" "$i"; done)
until-active NextBtn 900
wait 4
screenshot $out/level_cleared.png
SCRIPT

xvfb-run -a -s "-screen 0 1280x720x24" "$app" --window 1280x720 --data-dir "$work/data" --seed 7 \
  --script "$work/screens.script"
ls -1 "$out"/*.png
