#!/usr/bin/env bash
# zipwindowbench's command line: --help answers on stdout, a bad option is a usage error (status
# 2), and an archive it cannot open (missing, not an archive) ends the program with status 1 and
# the reason on stderr. Offscreen nobody answers a box, so a box left open would wait forever: each
# run gets a generous bound, and running past it is the failure. An archive it can open is opened,
# sorted and searched: the progress window the open runs under is no question to close.
# Usage: zipwindowbench-command-line.sh PATH-TO-ZIPWINDOWBENCH PATH-TO-ZIPVIEWBENCH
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
"$2" make "$work/small.zip" 2000 random >/dev/null || fail "zipviewbench could not make an archive"
expect 0 "open .* s, 2000 rows" "$work/small.zip"
grep -q "type-to-find by name" "$work/stdout.txt" || fail "$name did not run its rounds on an archive it opened"

[ "$failures" -eq 0 ] || exit 1
echo "zipwindowbench command line: OK"
