#!/usr/bin/env bash
# Builds the program (optimised) and starts it. Arguments are passed to the program.
# Usage: [JOBS=N] scripts/run.sh [program arguments]   (JOBS: parallel compile jobs, default every core)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
source "$root/scripts/build-common.sh"

build="${QB_BUILD_DIR:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${qb_launcher[@]}"
cmake --build "$build" -j "$qb_jobs"

if [ -x "$build/shell/QuentoBackup" ]; then
    exec "$build/shell/QuentoBackup" "$@"
fi
echo "QuentoBackup was not built in $build." >&2
exit 1
