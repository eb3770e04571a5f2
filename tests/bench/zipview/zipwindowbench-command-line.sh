#!/usr/bin/env bash
# zipwindowbench's command line: --help answers on stdout, a bad option is a usage error (status
# 2), and an archive it cannot open (missing, not an archive) ends the program with status 1 and
# the reason on stderr. Offscreen nobody answers a box, so a box left open would wait forever: each
# run gets a generous bound, and running past it is the failure.
# Usage: zipwindowbench-command-line.sh PATH-TO-ZIPWINDOWBENCH
name=zipwindowbench
runtime="$(mktemp -d)"
source "$(dirname "$0")/../command-line-checks.sh"
trap 'rm -rf "$work" "$runtime"' EXIT
run=(env QT_QPA_PLATFORM=offscreen QUENTOBACKUP_HOME="$work/home" XDG_RUNTIME_DIR="$runtime" timeout 120 "$1")

mkdir -p "$work/home"
chmod 700 "$runtime"
expect 0 "usage: zipwindowbench ARCHIVE" --help
[ -s "$work/stderr.txt" ] && fail "--help wrote to stderr"
expect 0 "usage:" -h
expect 2 "usage:" --bogus
expect 2 "usage:"
expect 2 "usage:" a.zip b.zip
expect 1 "zipwindowbench: " "$work/missing.zip"
printf 'not an archive at all\n' >"$work/text.zip"
expect 1 "zipwindowbench: " "$work/text.zip"

[ "$failures" -eq 0 ] || exit 1
echo "zipwindowbench command line: OK"
