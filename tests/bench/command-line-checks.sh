# What the benchmark programs' command-line checks share; sourced by them, after they set `name`
# (the program's name in messages) and `run` (an array: the command that runs the program).
# Gives `work` (a folder removed at exit), `fail MESSAGE` (counted in `failures`), and
# `expect STATUS PATTERN ARGS...`: runs the program with ARGS, checks its status and that its
# output says PATTERN (none: anything); its output stays in $work/stdout.txt and $work/stderr.txt.
# A command that ends with status 124 (timeout's) did not end by itself: that is told as such.
set -uo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect() {
    local status="$1" pattern="$2"
    shift 2
    "${run[@]}" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt"
    local got=$?
    [ "$got" -ne 124 ] || fail "$name $* did not end by itself"
    [ "$got" -eq "$status" ] || fail "$name $* gave $got, not $status: $(cat "$work/stderr.txt")"
    [ -z "$pattern" ] || grep -q -- "$pattern" "$work/stdout.txt" "$work/stderr.txt" || fail "$name $* did not say \"$pattern\""
}
