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

# The lists are read by bash alone (no process per line); a package named in
# two lists is wanted once.
wanted=()
declare -A listed=()
for list in "$here"/apt/*.txt; do
    [ -e "$list" ] || continue
    while read -r pkg _; do
        pkg="${pkg%%#*}"
        if [ -n "$pkg" ] && [ -z "${listed[$pkg]:-}" ]; then
            listed[$pkg]=1
            wanted+=("$pkg")
        fi
    done <"$list"
done

# One dpkg-query for all of them; a package it does not know is missing.
declare -A installed=()
while read -r pkg status; do
    [ "$status" = "install ok installed" ] && installed[$pkg]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
    [ -n "${installed[$pkg]:-}" ] || missing+=("$pkg")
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
