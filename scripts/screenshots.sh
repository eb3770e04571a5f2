#!/usr/bin/env bash
# Pictures of the program's windows, to look at them without clicking through the program:
#   <out>/*.png          every window drawn offscreen by itself (no display needed)
#   <out>/desktop-*.png  the running program on a desktop of its own, a virtual X server with a
#                        window manager (openbox) and a tray (trayer), started and ended here: the
#                        windows with their frames, titles and places, and the whole screen with the
#                        tray icon and its menu
# Usage: [JOBS=N] [QB_BUILD_DIR=DIR] [QB_SCREENSHOTS=DIR] scripts/screenshots.sh [--offscreen]
#   --offscreen     only the offscreen pictures
#   QB_BUILD_DIR    the build tree, anywhere (default build/dev in the source tree); made when missing
#   QB_SCREENSHOTS  where the pictures go (default <build tree>/screenshots)
#   JOBS            parallel compile jobs (default: every core)
# Missing packages are installed first (scripts/install-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() { sed -n '2,14s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
desktop=1
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) usage; exit 0 ;;
        --offscreen) desktop=0 ;;
        *) echo "screenshots.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
    esac
    shift
done

source "$root/scripts/build-common.sh"
"$root/scripts/install-deps.sh"

build="${QB_BUILD_DIR:-$root/build/dev}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${qb_launcher[@]}"
fi
cmake --build "$build" -j "$qb_jobs" --target qb_render_windows
out="${QB_SCREENSHOTS:-$build/screenshots}"
mkdir -p "$out"
renderer="$build/tests/shell/screenshots/qb_render_windows"
"$renderer" "$out"
if [ "$desktop" = 1 ]; then
    "$renderer" "$out" --desktop
fi
echo "Screenshots are in $out"
