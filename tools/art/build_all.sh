#!/usr/bin/env bash
# Rebuilds every shipped model (assets/models/*.glb and their clip lists) from
# the scripts in this folder. Needs Debian's blender (3.4); the game itself does not.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v blender >/dev/null || { echo "build_all: blender is not installed (apt-get install blender python3-numpy)" >&2; exit 1; }
# Blender's glTF exporter needs numpy, which Debian's blender only recommends.
blender -b --factory-startup --python-exit-code 1 --python-expr 'import numpy' >/dev/null 2>&1 || { echo "build_all: numpy is not installed (apt-get install python3-numpy)" >&2; exit 1; }
for family in soldier weapons aircraft props; do
  echo "== $family"
  blender -b --factory-startup --python "$here/$family.py" 2>&1 | grep -E "^wrote|Error|Traceback" || true
  test "${PIPESTATUS[0]}" -eq 0
done
