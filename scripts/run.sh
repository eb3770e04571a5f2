#!/usr/bin/env bash
# Builds the program (optimised: the program and its shadow-copy library, no tests) and starts it.
# Usage: [JOBS=N] scripts/run.sh [command word...]
#   command words   passed to the program: /ShowMonitor, /Quit, /Demo, /ManualStart; a second start
#                   forwards its word to the running program
#   JOBS            parallel compile jobs (default: every core)
#   QB_BUILD_DIR    the build tree (default build/release)
# The program needs a desktop: X11 (DISPLAY) or Wayland (WAYLAND_DISPLAY).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/script-args.sh"
for arg in "$@"; do
    case "$arg" in
        -h | --help) qb_usage; exit 0 ;;
        /*) ;;
        *) qb_refuse "$arg" ;;
    esac
done
# Said before a build of several minutes, not by Qt after it. A platform chosen by hand
# (QT_QPA_PLATFORM=offscreen, vnc, ...) needs no desktop.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start it from a desktop session" >&2
    echo "run.sh: (or over ssh -X); scripts/screenshots.sh shows the windows without one." >&2
    exit 1
fi
"$root/scripts/install-deps.sh"
source "$root/scripts/build-common.sh"

build="${QB_BUILD_DIR:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${qb_launcher[@]}"
cmake --build "$build" -j "$qb_jobs" --target QuentoBackup QuentoShadowCopy_btrfs

if [ -x "$build/shell/QuentoBackup" ]; then
    exec "$build/shell/QuentoBackup" "$@"
fi
echo "QuentoBackup was not built in $build." >&2
exit 1
