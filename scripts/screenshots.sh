#!/usr/bin/env bash
# Renders every window of the program offscreen into PNG files, so the windows can be looked at
# without a display: builds the renderer in the dev build and writes <build>/screenshots/*.png.
# Usage: scripts/screenshots.sh        (QB_BUILD_DIR chooses the build tree, default build/dev)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QB_BUILD_DIR:-$root/build/dev}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi
cmake --build "$build" -j "${JOBS:-3}" --target qb_render_windows
out="$build/screenshots"
QT_QPA_PLATFORM=offscreen "$build/tests/shell/screenshots/qb_render_windows" "$out"
echo "Screenshots are in $out"
