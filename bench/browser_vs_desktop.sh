#!/usr/bin/env bash
# Frame times of the same fight in the browser build (headless Chromium on
# SwiftShader, a phone's 844x390 screen) and in the desktop build (a window
# under Xvfb, Mesa's llvmpipe), one after the other in the same run: the bot
# plays level index 3 with seed 3; each prints the app's timing line (frames,
# median, 99th percentile, longest). Also prints the page's download size and
# the time from navigation to the main menu.
#
#   bench/browser_vs_desktop.sh        (after scripts/web --build-only and a dev build)
set -euo pipefail
cd "$(dirname "$0")/.."
web=${FL_WEB_BUILD:-build-web} desktop=${FL_DESKTOP_APP:-build/forwardline}

echo "== download size (bytes): raw, gzip -9"
total=0 totalgz=0
for f in forwardline.wasm forwardline.data forwardline.js; do
  raw=$(stat -c %s "$web/$f"); gz=$(gzip -9 -c "$web/$f" | wc -c)
  total=$((total + raw)); totalgz=$((totalgz + gz))
  echo "$f $raw $gz"
done
echo "total $total $totalgz"

echo "== browser"
FL_WEB_ONLY=2 node tests/web/browser_test.mjs "$web" --measure | grep '^measure:'

echo "== desktop under Xvfb"
for size in 844x390 1688x780; do
  data=$(mktemp -d)
  echo "window $size:"
  xvfb-run -a -s "-screen 0 1920x1080x24" "$desktop" --window "$size" --level 3 --autoplay --timing --seed 3 \
    --frames 2400 --data-dir "$data" | grep '^timing:'
  rm -rf "$data"
done
