#!/usr/bin/env bash
# Builds the archive reader with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# and fuzzes it for a bounded time, starting from archives that zip, 7z, Python and ours write.
# Usage: tests/platform/zip/fuzz/run-fuzzer.sh [seconds (default 60)] [work folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)"
seconds="${1:-60}"
work="${2:-$root/build/zipfuzz}"
mkdir -p "$work/seeds" "$work/corpus" "$work/src"

# the platform sources go into a static library, so only the objects the reader needs are linked
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I"$root")
rm -rf "$work/obj" && mkdir -p "$work/obj"
for f in "$root"/platform/zip/*.cpp "$root"/platform/core/*.cpp; do
    clang++ "${flags[@]}" -c "$f" -o "$work/obj/$(basename "$(dirname "$f")")-$(basename "$f" .cpp).o" &
done
wait
ar rcs "$work/libplatform.a" "$work"/obj/*.o
clang++ "${flags[@]}" -fsanitize=fuzzer "$root/tests/platform/zip/fuzz/ZipReaderFuzzer.cpp" "$work/libplatform.a" \
    -lz -lbz2 -lcrypto -lblkid -lpthread -o "$work/zip-reader-fuzzer"

# seed archives: every method and encryption the reader knows
src="$work/src"
printf 'hello hello hello hello\n' > "$src/a.txt"
head -c 3000 /dev/urandom > "$src/b.bin"
mkdir -p "$src/d" && printf 'x' > "$src/d/c.txt"
rm -f "$work"/seeds/*.zip
(cd "$src" && zip -q -r "$work/seeds/zip-deflate.zip" . && zip -q -r -Z bzip2 "$work/seeds/zip-bzip2.zip" . \
    && zip -q -r -P pw "$work/seeds/zip-trad.zip" . \
    && 7z a -tzip -mem=AES256 -ppw "$work/seeds/7z-aes.zip" . >/dev/null)
/usr/bin/python3 - "$work/seeds" <<'PY'
import sys, zipfile
for name, method in [('py-store.zip', zipfile.ZIP_STORED), ('py-deflate.zip', zipfile.ZIP_DEFLATED)]:
    with zipfile.ZipFile(sys.argv[1] + '/' + name, 'w', method) as z:
        with z.open('zip64.txt', 'w', force_zip64=True) as f:
            f.write(b'zip64 ' * 100)
        z.writestr('dir/', b'')
        z.writestr('b.txt', b'bbbb' * 50)
PY
bench="$root/build/dev/bench/zip/zipbench"
if [ -x "$bench" ]; then
    "$bench" create "$work/seeds/ours-aes.zip" "$src" --password pw --aes
    "$bench" create "$work/seeds/ours-trad-bzip2.zip" "$src" --password pw --trad --method bzip2
fi

cd "$work"
./zip-reader-fuzzer -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=1024 -timeout=10 \
    -print_final_stats=1 corpus seeds
