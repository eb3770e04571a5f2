#!/usr/bin/env bash
# Builds the threaded test programs alone with ThreadSanitizer and runs them (scripts/test.sh
# calls this after the main run). A program opts in with THREADED or THREADED_FILES in
# tests/CMakeLists.txt.
# Usage: [JOBS=N] scripts/test-threads.sh [-- extra ctest arguments]
#   JOBS               parallel compile and test jobs (default: every core)
#   QB_TSAN_BUILD_DIR  the build tree (default build/tsan)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/script-args.sh"
qb_extra_args "$@"
set -- "${qb_args[@]}"
source "$root/scripts/build-common.sh"

build="${QB_TSAN_BUILD_DIR:-$root/build/tsan}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_SANITIZE_THREAD=ON -DQB_WERROR=ON \
    -DQB_UNITY_BUILD=ON -DQB_BUILD_BENCH=OFF "${qb_launcher[@]}"
cmake --build "$build" -j "$qb_jobs" --target qb_threaded_tests

# die_after_fork=0: tests start helper programs (fork and exec) from threaded processes.
# tests/tsan.supp: reports from inside system libraries, whose own locks TSan cannot see.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/tests/tsan.supp}"
cd "$build"
# a filter meant for the main run may leave nothing here
# one test slot more than the jobs, as in the main run: many of these tests wait (for a flush, a
# child process, a helper held up on purpose) while the other slots keep the cores busy
ctest --output-on-failure --no-tests=ignore -j "$((qb_jobs + 1))" "$@"
