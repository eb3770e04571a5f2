#!/usr/bin/env bash
# zipbench's command line: bad options are usage errors (status 2, nothing created), --help
# answers on stdout, a missing password is told from a wrong one, list names the encryption,
# and a create that fails leaves no archive or volume behind.
# Usage: zipbench-command-line.sh PATH-TO-ZIPBENCH
name=zipbench
run=("$1")
source "$(dirname "$0")/../command-line-checks.sh"

mkdir -p "$work/src/sub"
printf 'hello hello hello\n' >"$work/src/a.txt"
head -c 300000 /dev/urandom >"$work/src/sub/random.bin"

expect 0 "usage: zipbench create" --help
[ -s "$work/stderr.txt" ] && fail "--help wrote to stderr"
expect 0 "usage:" list --help

for bad in "--level abc" "--level 10" "--level -1" "--level 5x" "--level" "--method lzma" \
           "--volume-size 0" "--volume-size 1000" "--volume-size 64k" "--volume-size 99999999999999999999" \
           "--threads 0" "--threads 1025" "--threads x" \
           "--bogus" "--password pw" "--aes" "--trad"; do
    # shellcheck disable=SC2086
    expect 2 "usage:" create "$work/bad.zip" "$work/src" $bad
done
expect 2 "usage:" create "$work/bad.zip"
expect 2 "usage:" list "$work/bad.zip" --level 5
for bad in "--threads 0" "--threads 1025" "--threads two" "--threads"; do
    # shellcheck disable=SC2086
    expect 2 "usage:" extract "$work/bad.zip" "$work/out" $bad
done
expect 2 "usage:" test "$work/bad.zip" --threads 2
expect 2 "no command" frobnicate "$work/bad.zip"
expect 2 "usage:"
ls "$work"/bad.* >/dev/null 2>&1 && fail "a refused command line created a file"

expect 0 "" create "$work/aes.zip" "$work/src" --password pw --aes --level 9
expect 0 "AES-256" list "$work/aes.zip"
expect 0 "" create "$work/trad.zip" "$work/src" --password pw --trad --method bzip2
expect 0 "traditional" list "$work/trad.zip"
expect 0 "" create "$work/plain.zip" "$work/src" --method store
expect 0 "" create "$work/threads.zip" "$work/src" --threads 3
expect 0 "" test "$work/threads.zip"
expect 0 "store  *none" list "$work/plain.zip"
expect 1 "no password given" test "$work/aes.zip"
grep -q "contraseña incorrecta" "$work/stderr.txt" && fail "a missing password was reported as a wrong one"
expect 1 "contraseña incorrecta" test "$work/aes.zip" --password nope
expect 0 "" test "$work/aes.zip" --password pw
expect 0 "" extract "$work/trad.zip" "$work/extracted" --password pw
cmp -s "$work/src/sub/random.bin" "$work/extracted/sub/random.bin" || fail "extracted bytes differ"
for threads in 1 3; do
    expect 0 "" extract "$work/aes.zip" "$work/threads$threads" --password pw --threads "$threads"
    cmp -s "$work/src/sub/random.bin" "$work/threads$threads/sub/random.bin" || fail "extracted bytes differ ($threads threads)"
done
expect 1 "contraseña incorrecta" extract "$work/aes.zip" "$work/wrong" --password nope --threads 3
[ -e "$work/wrong/a.txt" ] && fail "an entry that failed its password check was extracted"

# the split archive's last volume cannot take its name (a folder is there): the volumes go
mkdir "$work/blocked.zip"
expect 1 "renaming" create "$work/blocked.zip" "$work/src" --volume-size 65536
ls "$work"/blocked.z[0-9]* >/dev/null 2>&1 && fail "a failed create left volumes: $(ls "$work")"
[ -d "$work/blocked.zip" ] || fail "a failed create removed what was in its way"
expect 0 "" create "$work/split.zip" "$work/src" --volume-size 65536
[ -f "$work/split.z04" ] && [ -f "$work/split.zip" ] || fail "the split archive's volumes are missing"

# a folder that cannot be read: nothing is created
expect 1 "" create "$work/none.zip" "$work/missing-folder"
[ -e "$work/none.zip" ] && fail "a create that found nothing to add left an archive"

[ "$failures" -eq 0 ] && echo "all zipbench command-line checks passed"
exit $((failures > 0))
