#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Usage: scripts/install-deps.sh [optional topic...]
#   e.g. scripts/install-deps.sh bench
# Package names live in scripts/packages.d/*.txt, one per line ('#' starts a comment); the lists in
# scripts/packages.d/optional/<topic>.txt are installed only when their topic is named.
# Only missing packages are installed; the package lists are refreshed first when needed.
# Runs as root, or through sudo for a user who may use it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/script-args.sh"
for arg in "$@"; do
    case "$arg" in
        -h | --help) qb_usage; exit 0 ;;
        -*) qb_refuse "$arg" ;;
    esac
done

lists=("$here"/packages.d/*.txt)
for topic in "$@"; do
    if [ ! -f "$here/packages.d/optional/$topic.txt" ]; then
        echo "install-deps: no package list scripts/packages.d/optional/$topic.txt" >&2
        exit 2
    fi
    lists+=("$here/packages.d/optional/$topic.txt")
done
wanted=$(sed -e 's/#.*//' "${lists[@]}" | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for pkg in $wanted; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null || ! sudo -v; then
        echo "install-deps: these packages are missing: ${missing[*]}" >&2
        echo "install-deps: installing them needs root: run scripts/install-deps.sh as root (or install them yourself)" >&2
        exit 1
    fi
    sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine has no package lists yet; a stale one may lack newer versions.
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
