#!/usr/bin/env bash
# Builds the Debian package of the program, quentobackup_<version>_<arch>.deb, from a Release build
# of the program's own targets (no tests) in build/package, compiled and linked with the flags
# dpkg-buildflags gives (all hardening on).
# Usage: [JOBS=N] [SOURCE_DATE_EPOCH=S] scripts/package.sh [--from BUILD_TREE] [--output FOLDER]
#                                                          [--version VERSION] [--quick]
#   --from BUILD_TREE  packages what that tree has already built instead (the tree must be
#                      configured with -DCMAKE_INSTALL_PREFIX=/usr); the tests package their own tree
#   --output FOLDER    where the package goes (default: build)
#   --version VERSION  the package's version (default: the program's, from the build tree); an
#                      upgrade can be tried with two packages of one tree
#   --quick            compresses with gzip -1 instead of xz: a package made only to be tried (a
#                      sanitizer tree's program takes a minute of xz on two cores)
#   JOBS               parallel compile jobs (default: every core)
#   SOURCE_DATE_EPOCH  the date of every file in the package and of its changelog (default: the
#                      date of the commit that was built): the same tree gives the same bytes
# Install it with `sudo apt install ./build/quentobackup_<version>_<arch>.deb`; `sudo apt remove
# quentobackup` removes it and leaves every user's program home alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/script-args.sh"
tree=
output="$root/build"
version=
compression=(-Zxz)
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) qb_usage; exit 0 ;;
        --from) [ $# -ge 2 ] || qb_refuse "$1"; tree="$2"; shift 2 ;;
        --output) [ $# -ge 2 ] || qb_refuse "$1"; output="$2"; shift 2 ;;
        --version) [ $# -ge 2 ] || qb_refuse "$1"; version="$2"; shift 2 ;;
        --quick) compression=(-Zgzip -z1); shift ;;
        *) qb_refuse "$1" ;;
    esac
done
# A Debian version: digits first, then letters, digits and . + ~ - (a revision after the last -).
if [ -n "$version" ] && ! [[ "$version" =~ ^[0-9][A-Za-z0-9.+~-]*$ ]]; then
    echo "package.sh: '$version' is not a package version" >&2
    exit 2
fi
templates="$root/scripts/debian"

if [ -z "$tree" ]; then
    "$root/scripts/install-deps.sh"
    source "$root/scripts/build-common.sh"
    tree="$root/build/package"
    # Debian's flags: hardening (fortified functions, read-only relocations bound at start) and
    # build paths kept out of the files.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF "${qb_launcher[@]}" \
        -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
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
[ -n "$version" ] || version="$(cache_value CMAKE_PROJECT_VERSION)"
arch="$(dpkg --print-architecture)"
# Every date in the package: the commit's, unless one is given.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)"
fi
export SOURCE_DATE_EPOCH

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
staging="$work/quentobackup"
DESTDIR="$staging" cmake --install "$tree" >/dev/null
doc="$staging/usr/share/doc/quentobackup"
install -d -m 0755 "$doc"
install -m 0644 "$templates/copyright" "$doc/copyright"
date="$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$date/" "$templates/changelog.in" | gzip -9n >"$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"
# Manual pages go compressed, without a name or date of their own.
find "$staging/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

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

# Program files without their symbols and the compiler's notes; libraries keep what they export.
elf=()
while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    elf+=(-e "$file")
    case "$file" in
        *.so | *.so.*) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file" ;;
        *) strip --remove-section=.comment --remove-section=.note "$file" ;;
    esac
done < <(find "$staging" -type f -print0)

# What lintian says of the package, and why it stays as it is (scripts/debian/lintian-overrides).
# A text is found whole in a program only as the compiler left it: an optimised build writes some
# strings from pieces, and an override that matches nothing is itself a warning. So a spelling
# override goes in only where its word is in the file.
overrides="$staging/usr/share/lintian/overrides/quentobackup"
install -d -m 0755 "$(dirname "$overrides")"
{
    pending=
    while IFS= read -r line; do
        case "$line" in
            '#'*) pending+="$line"$'\n' ;;
            *spelling-error-in-binary*)
                word="$(awk '{ print $3 }' <<<"$line")"
                file="$(sed -n 's/.*\[\(.*\)\]$/\1/p' <<<"$line")"
                if strings -n 4 "$staging/$file" | grep -w -- "$word" >/dev/null; then
                    printf '%s%s\n' "$pending" "$line"
                fi
                pending= ;;
            *) printf '%s%s\n' "$pending" "${line//@PLUGINS@/${plugins#/}}"; pending= ;;
        esac
    done <"$templates/lintian-overrides"
} >"$overrides"
chmod 0644 "$overrides"

# The log-in start for every user, in the installer's common start-up folder; each user turns it
# off (and on again) for themselves on the settings' start-up page.
startup="$("$staging$host" "$staging$plugins/libZkIExDll.so" GetCommonStartup)"
case "$startup" in
    /etc/*) ;;
    *) echo "package.sh: the common start-up folder is '$startup', not a folder of /etc" >&2; exit 1 ;;
esac
install -d -m 0755 "$staging$startup"
install -m 0644 "$templates/autostart.desktop" "$staging$startup/quentobackup.desktop"
mkdir -p "$work/shlibs/debian"
printf 'Source: quentobackup\n\nPackage: quentobackup\nArchitecture: any\n' >"$work/shlibs/debian/control"
depends="$(cd "$work/shlibs" && dpkg-shlibdeps -O "${elf[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# The libraries the program loads when first needed rather than links (discs, snapshots, bzip2
# entries, drive labels, the mount table, mail, AES, the session bus: platform/core/LibraryOnDemand.h),
# which dpkg-shlibdeps cannot see.
depends="$depends, libburn4, libisofs6, libbtrfsutil1, libbz2-1.0, libblkid1, libmount1, libcurl4, libssl3, libdbus-1-3"

mkdir -m 0755 "$staging/DEBIAN"
# Installed-Size as dpkg-gencontrol counts it: each file's length rounded up to a KiB, one KiB for
# every other entry. Blocks on the disk (du) vary with how the file system laid the files out, and
# two builds of the same tree would then differ.
size="$(cd "$staging" && find . -mindepth 1 -path ./DEBIAN -prune -o -printf '%y %s\n' |
    awk '{ total += ($1 == "f") ? int(($2 + 1023) / 1024) : 1 } END { print total + 0 }')"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
    "$templates/control.in" >"$staging/DEBIAN/control"
for script in postinst prerm; do
    # Commands by name, as the maintainer scripts' PATH finds them; the program's path to know it by.
    case "$(dirname "$host"):$(dirname "$program")" in
        /usr/sbin:/usr/bin) ;;
        *) echo "package.sh: the plug-in host and the program are not on the scripts' PATH" >&2; exit 1 ;;
    esac
    sed -e "s|@HOST_NAME@|$(basename "$host")|g" -e "s|@PLUGINS@|$plugins|g" -e "s|@PROGRAM@|$program|g" \
        -e "s|@PROGRAM_NAME@|$(basename "$program")|g" -e "s|@SHARED@|$shared|g" \
        "$templates/$script.in" >"$staging/DEBIAN/$script"
    chmod 0755 "$staging/DEBIAN/$script"
done
(cd "$staging" && find etc -type f -printf '/%p\n' | LC_ALL=C sort) >"$staging/DEBIAN/conffiles"
(cd "$staging" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$staging/DEBIAN/md5sums"
chmod 0644 "$staging/DEBIAN/control" "$staging/DEBIAN/md5sums" "$staging/DEBIAN/conffiles"
find "$staging" -type d -exec chmod 0755 {} +
# Every member dated alike, whenever and from whatever tree it was built.
find "$staging" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$output"
package="$output/quentobackup_${version}_${arch}.deb"
dpkg-deb --root-owner-group "${compression[@]}" --build "$staging" "$package" >/dev/null
echo "$package"
