#!/usr/bin/env bash
# Fuzzes one fuzz target (qb_add_fuzz_target in a tests CMakeLists) with clang's libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer for a bounded time, starting from its seeds.
# Usage: [JOBS=N] scripts/fuzz.sh TARGET [seconds (default 60)] [corpus folder] [-libFuzzer_option=value...]
#   e.g. scripts/fuzz.sh fuzz_platform_zip_reader 600
#   JOBS                parallel compile jobs (default: every core)
#   QB_FUZZ_BUILD_DIR   the clang build tree (default build/fuzz)
# New inputs go into the corpus folder (default build/fuzz/corpus/TARGET); the seeds stay as they are.
# A crash leaves its input as crash-* in the current folder: add it to the seeds once mended.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/script-args.sh"
case "${1:-}" in
    -h | --help) qb_usage; exit 0 ;;
    '') qb_usage >&2; exit 2 ;;
    -*) qb_refuse "$1" ;;
esac
case "${2:-60}" in
    '' | *[!0-9]*) qb_refuse "$2" ;;
esac
for arg in "${@:4}"; do
    [[ "$arg" == -* ]] || qb_refuse "$arg"
done
target="$1"
seconds="${2:-60}"
build="${QB_FUZZ_BUILD_DIR:-$root/build/fuzz}"
corpus="${3:-$build/corpus/$target}"
shift $(($# < 3 ? $# : 3))

"$root/scripts/install-deps.sh"
source "$root/scripts/build-common.sh"
cmake -S "$root" -B "$build" -G Ninja "${qb_sanitizer_compilers[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_SANITIZE=ON \
    -DQB_FUZZ=ON -DQB_BUILD_BENCH=OFF "${qb_launcher[@]}"
cmake --build "$build" -j "$qb_jobs" --target "$target"

seeds="$(cat "$build/fuzz/$target.seeds")"
mkdir -p "$corpus"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=1024 \
    -timeout=10 -print_final_stats=1 "$@" "$corpus" "$seeds"
