#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, checks that every file of
# its batches and every header compiles on its own (scripts/check-plain.py), and runs every test,
# then builds the threaded test programs with ThreadSanitizer and runs them (scripts/test-threads.sh).
# Warnings are errors in both builds.
# Usage: [JOBS=N] scripts/test.sh [-- extra ctest arguments, given to both runs]
#   e.g. scripts/test.sh -- -R Zip64 -LE slow
#   JOBS               parallel compile and test jobs (default: every core)
#   QB_TEST_BUILD_DIR  the sanitizer build tree (default build/asan)
#   QB_TSAN=0          leaves the ThreadSanitizer run out
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/script-args.sh"
qb_extra_args "$@"
set -- "${qb_args[@]}"
"$root/scripts/install-deps.sh"
source "$root/scripts/build-common.sh"

build="${QB_TEST_BUILD_DIR:-$root/build/asan}"
# The prefix /usr lets the tests package this tree as the Debian package does (scripts/package.sh).
cmake -S "$root" -B "$build" -G Ninja "${qb_sanitizer_compilers[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_SANITIZE=ON -DQB_WERROR=ON \
    -DQB_UNITY_BUILD=ON -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${qb_launcher[@]}"
cmake --build "$build" -j "$qb_jobs"
status=0
# The batches above hide a missing include: every file of them, and every header, is parsed again on
# its own (scripts/check-plain.py), beside the tests and below them in priority, in the time the tests
# spend waiting (for dpkg, a desktop, a child program).
plain_log="$build/check-plain.log"
nice -n 19 "$root/scripts/check-plain.py" "$build" --jobs "$qb_jobs" >"$plain_log" 2>&1 &
plain_check=$!

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# tests/lsan.supp: what system libraries keep for the life of the process (D-Bus under X11).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
# One test slot more than the jobs: the package tests take turns in one slot for minutes, most of
# them waiting (for dpkg, a user's desktop, a schedule's minute), and the other slots keep the cores busy.
(cd "$build" && ctest --output-on-failure --no-tests=error -j "$((qb_jobs + 1))" "$@") || status=$?

# The check goes on beside the ThreadSanitizer build and run, in the time their tests wait.
if [ "${QB_TSAN:-1}" != 0 ]; then
    "$root/scripts/test-threads.sh" -- "$@" || status=$?
fi
wait "$plain_check" || status=$?
cat "$plain_log"
exit $status
