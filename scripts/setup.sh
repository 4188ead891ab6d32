#!/usr/bin/env bash
# Installs everything Quillmoor needs on a Debian 12 machine. Idempotent and
# quick when everything is present: apt-get runs only for missing packages.
# Package lists live in scripts/apt/*.txt (one package per line, # comments).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "setup: need root (or sudo) to run: $*" >&2
        return 1
    fi
}

wanted=()
for list in "$here"/apt/*.txt; do
    [ -e "$list" ] || continue
    while read -r line; do
        line="${line%%#*}"
        line="$(echo "$line" | xargs)"
        [ -n "$line" ] && wanted+=("$line")
    done <"$list"
done

missing=()
for pkg in "${wanted[@]}"; do
    status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
    if [ "$status" != "install ok installed" ]; then
        missing+=("$pkg")
    fi
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -q
    as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian's nodejs brings no npm (its npm is a package of its own), while a
# Node.js from elsewhere carries its own npm and conflicts with Debian's: so
# Debian's npm is installed only when no npm is on the machine.
if [ -f "$root/package.json" ] && ! command -v npm >/dev/null 2>&1; then
    echo "setup: no npm on this machine; installing Debian's npm"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -q
    as_root apt-get install -y -q --no-install-recommends npm
fi

# Node packages (pinned in package.json / package-lock.json) for the
# end-to-end tests and the bundled player files.
if [ -f "$root/package.json" ]; then
    if [ ! -d "$root/node_modules" ] || [ "$root/package-lock.json" -nt "$root/node_modules" ]; then
        (cd "$root" && npm ci --no-audit --no-fund)
        touch "$root/node_modules"
    fi
fi
