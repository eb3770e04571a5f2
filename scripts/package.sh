#!/usr/bin/env bash
# Builds the Debian package of the program, quentobackup_<version>_<arch>.deb, from a Release build
# of the program's own targets (no tests) in build/package.
# Usage: [JOBS=N] scripts/package.sh [--from BUILD_TREE] [--output FOLDER]
#   --from BUILD_TREE  packages what that tree has already built instead (the tree must be
#                      configured with -DCMAKE_INSTALL_PREFIX=/usr); the tests package their own tree
#   --output FOLDER    where the package goes (default: build)
#   JOBS               parallel compile jobs (default: every core)
# Install it with `sudo apt install ./build/quentobackup_<version>_<arch>.deb`; `sudo apt remove
# quentobackup` removes it and leaves every user's program home alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/script-args.sh"
tree=
output="$root/build"
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) qb_usage; exit 0 ;;
        --from) [ $# -ge 2 ] || qb_refuse "$1"; tree="$2"; shift 2 ;;
        --output) [ $# -ge 2 ] || qb_refuse "$1"; output="$2"; shift 2 ;;
        *) qb_refuse "$1" ;;
    esac
done
templates="$root/scripts/debian"

if [ -z "$tree" ]; then
    "$root/scripts/install-deps.sh"
    source "$root/scripts/build-common.sh"
    tree="$root/build/package"
    cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF "${qb_launcher[@]}"
    cmake --build "$tree" -j "$qb_jobs"
fi

cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" "$tree/CMakeCache.txt"
}
[ -f "$tree/CMakeCache.txt" ] || { echo "package.sh: $tree is not a build tree" >&2; exit 2; }
# The program finds its libraries by the prefix it was built for.
if [ "$(cache_value CMAKE_INSTALL_PREFIX)" != /usr ]; then
    echo "package.sh: $tree was configured for the prefix $(cache_value CMAKE_INSTALL_PREFIX), not /usr" >&2
    exit 2
fi
version="$(cache_value CMAKE_PROJECT_VERSION)"
arch="$(dpkg --print-architecture)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
staging="$work/quentobackup"
DESTDIR="$staging" cmake --install "$tree" --strip >/dev/null
doc="$staging/usr/share/doc/quentobackup"
install -d -m 0755 "$doc"
install -m 0644 "$templates/copyright" "$doc/copyright"
# The date of the commit that was built, so that the same tree gives the same package.
date="$(git -C "$root" log -1 --format=%aD 2>/dev/null || date -R)"
sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$date/" "$templates/changelog.in" | gzip -9n >"$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"

# Where the maintainer scripts find the program, the plug-ins and their host.
# in_package TYPE NAME: the installed path of the file (f) or folder (d) of that name.
in_package() {
    local found
    found="$(cd "$staging" && find usr -type "$1" -name "$2" -print -quit)"
    [ -n "$found" ] || { echo "package.sh: $2 was not installed from $tree" >&2; exit 1; }
    echo "/$found"
}
program="$(in_package f QuentoBackup)"
host="$(in_package f quentobackup-plugin-host)"
plugins="$(dirname "$(in_package f libZkNtfs.so)")"
shared="$(cd "$staging" && find usr/share -maxdepth 1 -type d -name quentobackup -printf '/%p')"

# Dependencies: the packages of the libraries the program's files link.
elf=()
while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] && elf+=(-e "$file")
done < <(find "$staging" -type f -print0)
mkdir -p "$work/shlibs/debian"
printf 'Source: quentobackup\n\nPackage: quentobackup\nArchitecture: any\n' >"$work/shlibs/debian/control"
depends="$(cd "$work/shlibs" && dpkg-shlibdeps -O "${elf[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -m 0755 "$staging/DEBIAN"
size="$(du -sk --exclude=DEBIAN "$staging" | cut -f1)"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
    "$templates/control.in" >"$staging/DEBIAN/control"
for script in postinst prerm; do
    sed -e "s|@HOST@|$host|g" -e "s|@PLUGINS@|$plugins|g" -e "s|@PROGRAM@|$program|g" -e "s|@SHARED@|$shared|g" \
        "$templates/$script.in" >"$staging/DEBIAN/$script"
    chmod 0755 "$staging/DEBIAN/$script"
done
(cd "$staging" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$staging/DEBIAN/md5sums"
chmod 0644 "$staging/DEBIAN/control" "$staging/DEBIAN/md5sums"
find "$staging" -type d -exec chmod 0755 {} +

mkdir -p "$output"
package="$output/quentobackup_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$staging" "$package" >/dev/null
echo "$package"
