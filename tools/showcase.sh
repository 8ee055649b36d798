#!/usr/bin/env bash
# Pictures of the models as the game draws them, away from the fight: every
# soldier up close in a different clip, soldiers at fight distance, and the
# battlefield's props and aircraft. Each scene of tools/showcase/ is put first
# in a copy of the build list and drawn for a second in a window under Xvfb.
#   tools/showcase.sh [OUTPUT_FOLDER]   (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshots}")"
app="${FL_APP:-build/forwardline}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for scene in tools/showcase/*.json; do
  name=$(basename "$scene" .json)
  mkdir -p "$work/$name/scenes"
  for entry in assets/*; do
    [ "$(basename "$entry")" = scenes ] || [ "$(basename "$entry")" = build.json ] || ln -s "$(realpath "$entry")" "$work/$name/"
  done
  cp "$scene" "$work/$name/scenes/$name.json"
  printf '{"scenes": ["%s"]}\n' "$name" >"$work/$name/build.json"
  xvfb-run -a -s "-screen 0 1280x720x24" "$app" --window 1280x720 --assets "$work/$name" --data-dir "$work/data" \
    --frames 60 --screenshot "$out/showcase_$(echo "$name" | tr 'A-Z' 'a-z').png" >"$work/$name.log" 2>&1 \
    || { tail -5 "$work/$name.log" >&2; exit 1; }
done
ls -1 "$out"/showcase_*.png
