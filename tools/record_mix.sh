#!/usr/bin/env bash
# Records what the player hears in a level (the real mixer, through SDL's
# "disk" audio driver) and reports its peak and how many samples clipped.
#   tools/record_mix.sh [LEVEL] [SECONDS]     (defaults: level 0, 35 s)
set -euo pipefail
cd "$(dirname "$0")/.."
level="${1:-0}"
seconds="${2:-35}"
app="${FL_APP:-build/forwardline}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
frames=$((seconds * 60))
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/mix.raw" \
  xvfb-run -a -s "-screen 0 1280x720x24" "$app" --window 1280x720 --data-dir "$work/data" --seed 7 \
  --level "$level" --autoplay --frames "$frames" >"$work/log" 2>&1 || { tail -5 "$work/log" >&2; exit 1; }
python3 - "$work/mix.raw" <<'PY'
import array, sys
data = open(sys.argv[1], "rb").read()
# The game opens the device with 32-bit float samples, two channels, 44.1 kHz.
samples = array.array("f")
samples.frombytes(data[: len(data) // 4 * 4])
peak = max((abs(s) for s in samples), default=0.0)
clipped = sum(1 for s in samples if abs(s) >= 1.0)
print(f"recorded {len(samples) / 2 / 44100:.1f} s: peak {peak:.3f}, clipped samples {clipped}")
PY
