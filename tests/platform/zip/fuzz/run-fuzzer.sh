#!/usr/bin/env bash
# Fuzzes the archive reader for a bounded time (clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer), starting from the archives in seeds/ that zip, 7z, Python and ours
# wrote. The tests replay those seeds in every build.
# Usage: tests/platform/zip/fuzz/run-fuzzer.sh [seconds (default 60)] [corpus folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)"
exec "$root/scripts/fuzz.sh" fuzz_platform_zip_reader "${1:-60}" "${2:-$root/build/fuzz/corpus/fuzz_platform_zip_reader}" \
    -max_len=65536
