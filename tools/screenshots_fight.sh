#!/usr/bin/env bash
# Pictures of the fight up close, drawn by the real renderer in a window under
# Xvfb: each weapon in hand and its muzzle flash, the sniper's scope, the
# moments of a fight the bot plays (a hit marker, a headshot marker and the
# soldier falling from it, the damage pointer), a burst of frames a quarter
# second apart while the bot fights (soldiers firing turn up in them), and
# the start of a level in each of the five settings.
#   tools/screenshots_fight.sh [OUTPUT_FOLDER]   (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshots}")"
app="${FL_APP:-build/forwardline}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() {  # run NAME SCRIPT ARGS...
  local name=$1 script=$2
  shift 2
  printf '%s\n' "$script" >"$work/$name.script"
  xvfb-run -a -s "-screen 0 1280x720x24" "$app" --window 1280x720 --data-dir "$work/data_$name" --seed 7 \
    --script "$work/$name.script" "$@" >"$work/$name.log" 2>&1 || { tail -5 "$work/$name.log" >&2; return 1; }
}
start='until-scene Level01 20
until-active PositiveBtn 10
click PositiveBtn'
# A single shot's flash lasts a frame or two in a window under Xvfb, so the
# muzzle picture is the frame the trigger goes down in.
for w in SMG Carbine AssaultRifle Shotgun Sniper LMG; do
  run "weapon_$w" "$start
wait 3
screenshot $out/weapon_$w.png
down FireBtn
screenshot $out/muzzle_$w.png
up FireBtn" --level 0 --weapon "$w"
done
# The pistol is everyone's second weapon: switched to, not bought.
run weapon_Pistol "$start
wait 2
down SwitchBtn
frames 2
up SwitchBtn
wait 2
screenshot $out/weapon_Pistol.png
down FireBtn
screenshot $out/muzzle_Pistol.png
up FireBtn" --level 0
run scope "$start
wait 3
down ZoomBtn
frames 2
up ZoomBtn
wait 1
screenshot $out/sniper_scope.png" --level 0 --weapon Sniper
run moments "$start
autoplay on
until-feedback hit 120
screenshot $out/hit_marker.png
until-feedback headshot 120
screenshot $out/headshot_marker.png
wait 0.5
screenshot $out/headshot_death.png" --level 0
# The first level's bot is seldom hit after its first waves; the fourth
# level's enemies hit back soon enough to catch the pointer.
run hurt "${start/Level01/Level04}
autoplay on
until-feedback hurt 120
screenshot $out/damage_indicator.png" --level 3
burst=""
for i in $(seq -w 1 40); do burst+=$'wait 0.25\n'"screenshot $out/burst_$i.png"$'\n'; done
run burst "${start/Level01/Level04}
autoplay on
wait 6
$burst" --level 3
for level in 0 4 8 12 16; do
  run "setting_$level" "until-active PositiveBtn 20
click PositiveBtn
wait 2
screenshot $out/setting_level$((level + 1)).png" --level "$level"
done
ls -1 "$out"
