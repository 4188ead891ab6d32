#!/usr/bin/env bash
# Tries Quillmoor as a new user would, on a pristine Debian 12: makes a minimal
# bookworm with debootstrap, clones this repository into it, runs the README's
# test command (./test.sh) and ./run.sh until its screenshot is saved, then
# builds the .deb, installs it with apt-get and starts the installed client.
# Prints the time of each step and the result; exits non-zero on a failure.
#
#   sudo scripts/check-fresh-debian.sh [--dir DIR] [--keep] [--e2e-port N] [--ref REF]
#
# --dir DIR      where the chroot is made (default: a new folder in /var/tmp);
#                it must not exist yet.
# --keep         leave the chroot in place afterwards (default: removed).
# --e2e-port N   loopback port of the end-to-end tests inside the chroot
#                (default 18408). The chroot shares this machine's network, so
#                pick a port nothing else uses while it runs.
# --ref REF      the commit to check (default: HEAD of this working copy when
#                the clone step starts).
#
# Only the machine's configured Debian mirror is used (its apt sources and
# Acquire settings), and its CA certificates and npm settings are copied in,
# so the chroot reaches the same registries this machine does. Steps that use
# the fixed port 8408 or a virtual display of ./run.sh hold the same lock as
# the end-to-end tests (/tmp/quillmoor-e2e.lock).
# Takes long (a full build and every test); not part of ./test.sh.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"

dir=""
keep=0
e2e_port=18408
ref="HEAD"
while [ $# -gt 0 ]; do
    case "$1" in
    --dir) dir="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --e2e-port) e2e_port="$2"; shift 2 ;;
    --ref) ref="$2"; shift 2 ;;
    -h | --help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "check-fresh-debian: unknown option $1" >&2; exit 2 ;;
    esac
done

if [ "$(id -u)" -ne 0 ]; then
    echo "check-fresh-debian: must run as root (debootstrap, chroot, mounts)" >&2
    exit 2
fi
git -C "$repo" rev-parse --verify -q "$ref^{commit}" >/dev/null || { echo "check-fresh-debian: no commit $ref" >&2; exit 2; }
commit="(not cloned yet)"
if [ -z "$dir" ]; then
    dir="$(mktemp -d /var/tmp/quillmoor-fresh-debian.XXXXXX)"
    rmdir "$dir"
fi
if [ -e "$dir" ]; then
    echo "check-fresh-debian: $dir exists already" >&2
    exit 2
fi

# --- time keeping and the result -------------------------------------------
started_all=$(date +%s)
step_name=""
step_start=0
results=()
step() { # NAME
    step_name="$1"
    step_start=$(date +%s)
    echo
    echo "=== $(date -u +%H:%M:%S) step: $step_name"
}
step_done() {
    local took=$(($(date +%s) - step_start))
    results+=("$(printf '%-44s %6ss  ok' "$step_name" "$took")")
    echo "=== step done: $step_name (${took}s)"
    step_name=""
}
summary() {
    local status=$1
    echo
    echo "=== summary (commit $commit, chroot $dir)"
    local line
    for line in "${results[@]}"; do echo "$line"; done
    if [ -n "$step_name" ]; then
        printf '%-44s %6ss  FAILED\n' "$step_name" "$(($(date +%s) - step_start))"
    fi
    printf '%-44s %6ss\n' "total" "$(($(date +%s) - started_all))"
    if [ "$status" -eq 0 ]; then echo "RESULT: PASS"; else echo "RESULT: FAIL"; fi
}

# --- mounts and clean-up ----------------------------------------------------
mounted=()
mount_into() { # SOURCE TARGET [OPTIONS...]
    local source="$1" target="$dir$2"
    shift 2
    mkdir -p "$target"
    mount "$@" "$source" "$target"
    mounted+=("$target")
}
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[$i]}" 2>/dev/null || true
    done
    mounted=()
}
finish() {
    local status=$?
    unmount_all
    if [ "$keep" -eq 0 ] && [ -d "$dir" ]; then
        rm -rf --one-file-system "$dir"
    fi
    summary "$status"
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

in_chroot() { # COMMAND (a bash script run as root in the source folder)
    chroot "$dir" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/bash -c "cd /root/quillmoor 2>/dev/null || cd /root; $1"
}

# The machine's Debian mirror: the first deb.debian.org-style source for
# bookworm in the apt configuration (deb822 or one-line format).
debian_mirror() {
    local file uri
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        uri="$(awk '/^URIs:/ {u=$2} /^Suites:/ && u != "" { for (i = 2; i <= NF; i++) if ($i == "bookworm") { print u; exit } } /^$/ {u=""}' "$file")"
        [ -n "$uri" ] && { echo "$uri"; return; }
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$file" ] || continue
        uri="$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { u = $i; s = $(i + 1); break } if (s == "bookworm") { print u; exit } }' "$file")"
        [ -n "$uri" ] && { echo "$uri"; return; }
    done
}
# The machine's bookworm sources (Debian and its security archive only; other
# vendors' repositories stay out of the pristine system).
debian_sources() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" } /Suites:[^\n]*bookworm/ && /URIs:[^\n]*debian/' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$file" ] || continue
        grep -E '^deb .*debian.* bookworm' "$file" || true
    done
}

# --- 1. the minimal system --------------------------------------------------
step "debootstrap a minimal bookworm"
command -v debootstrap >/dev/null || {
    echo "check-fresh-debian: debootstrap is missing (apt-get install debootstrap)" >&2
    exit 1
}
mirror="$(debian_mirror)"
[ -n "$mirror" ] || { echo "check-fresh-debian: no bookworm mirror in the apt sources" >&2; exit 1; }
echo "mirror: $mirror"
debootstrap --variant=minbase bookworm "$dir" "$mirror" >"$dir.debootstrap.log" 2>&1 || {
    tail -n 30 "$dir.debootstrap.log" >&2
    exit 1
}
rm -f "$dir.debootstrap.log"
step_done

step "configure apt, certificates, npm, name resolution"
rm -f "$dir"/etc/apt/sources.list "$dir"/etc/apt/sources.list.d/*
debian_sources >"$dir/etc/apt/sources.list.d/debian.sources.tmp"
if grep -q '^Types:' "$dir/etc/apt/sources.list.d/debian.sources.tmp"; then
    mv "$dir/etc/apt/sources.list.d/debian.sources.tmp" "$dir/etc/apt/sources.list.d/debian.sources"
else
    mv "$dir/etc/apt/sources.list.d/debian.sources.tmp" "$dir/etc/apt/sources.list"
fi
# Acquire settings of the machine (mirror, validity checks, proxies).
for conf in /etc/apt/apt.conf.d/*; do
    if grep -qE '^[[:space:]]*Acquire' "$conf" 2>/dev/null; then
        cp "$conf" "$dir/etc/apt/apt.conf.d/"
    fi
done
cp -L /etc/resolv.conf "$dir/etc/resolv.conf"
mkdir -p "$dir/usr/local/share/ca-certificates"
cp -r /usr/local/share/ca-certificates/. "$dir/usr/local/share/ca-certificates/" 2>/dev/null || true
for npmrc in /root/.npmrc "${SUDO_USER:+$(getent passwd "$SUDO_USER" | cut -d: -f6)/.npmrc}"; do
    if [ -n "$npmrc" ] && [ -f "$npmrc" ]; then
        # nodedir points into this machine's own Node; the chroot has its own.
        grep -v '^nodedir=' "$npmrc" >"$dir/root/.npmrc"
        break
    fi
done
echo "cafile=/etc/ssl/certs/ca-certificates.crt" >>"$dir/root/.npmrc"
mount_into proc /proc -t proc
mount_into sysfs /sys -t sysfs
mount_into /dev /dev --bind
mount_into devpts /dev/pts -t devpts -o newinstance,ptmxmode=0666
mount_into tmpfs /dev/shm -t tmpfs -o mode=1777
step_done

step "apt-get install ca-certificates git"
in_chroot 'export DEBIAN_FRONTEND=noninteractive
apt-get update -q && apt-get install -y -q --no-install-recommends ca-certificates git >/tmp/apt.log 2>&1 || { tail -n 30 /tmp/apt.log; exit 1; }
update-ca-certificates >/dev/null
echo "node: $(command -v node || echo none)  npm: $(command -v npm || echo none)"'
step_done

# --- 2. the repository ------------------------------------------------------
step "clone the repository"
commit="$(git -C "$repo" rev-parse --verify "$ref^{commit}")"
git clone -q --no-local "$repo" "$dir/root/quillmoor"
git -C "$dir/root/quillmoor" checkout -q "$commit"
git -C "$dir/root/quillmoor" log -1 --format='%h %s'
# The end-to-end tests' port (a build setting) is seeded into the build
# folder's cache; ./test.sh keeps what it finds there.
mkdir -p "$dir/root/quillmoor/build"
echo "QUILLMOOR_E2E_PORT:STRING=$e2e_port" >"$dir/root/quillmoor/build/CMakeCache.txt"
step_done

# --- 3. the README's test command ------------------------------------------
step "./test.sh (set-up, build, every test)"
set +e
in_chroot './test.sh' 2>&1 | tee "$dir.test.log" | grep -E --line-buffered \
    '^setup:|tests passed|tests failed|\(Failed\)|\(Timeout\)|\*\*\*Failed|Error|error:|npm (ERR|warn)|EBADENGINE'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
    echo "./test.sh failed with $status; its last lines:" >&2
    tail -n 60 "$dir.test.log" >&2
    exit 1
fi
echo "node $(in_chroot 'node --version'), npm $(in_chroot 'npm --version'), playwright-core $(in_chroot "node -p 'require(\"playwright-core/package.json\").version'")"
rm -f "$dir.test.log"
step_done

# --- 4. ./run.sh until the screenshot ---------------------------------------
step "./run.sh until its screenshot"
exec 9>/tmp/quillmoor-e2e.lock
flock 9
in_chroot 'rm -f build/quillmoor-screenshot.png
./run.sh >/tmp/run.log 2>&1 &
run=$!
for _ in $(seq 600); do
    grep -q "screenshot of the window saved" /tmp/run.log && break
    kill -0 "$run" 2>/dev/null || break
    sleep 0.5
done
kill -TERM "$run" 2>/dev/null; wait "$run" 2>/dev/null
cat /tmp/run.log
file build/quillmoor-screenshot.png | grep -q "PNG image data, 1280 x 1024"'
flock -u 9
cp "$dir/root/quillmoor/build/quillmoor-screenshot.png" "/var/tmp/quillmoor-fresh-debian-screenshot.png"
echo "screenshot copied to /var/tmp/quillmoor-fresh-debian-screenshot.png"
step_done

# --- 5. the package ---------------------------------------------------------
step "cpack: build the .deb"
in_chroot 'cd build && cpack -G DEB >/tmp/cpack.log 2>&1 || { tail -n 40 /tmp/cpack.log; exit 1; }
ls -l quillmoor_*.deb && dpkg-deb -f quillmoor_*.deb Depends'
step_done

step "apt-get install ./quillmoor_*.deb, start the installed client"
exec 9>/tmp/quillmoor-e2e.lock
flock 9
in_chroot 'export DEBIAN_FRONTEND=noninteractive
deb="$(ls build/quillmoor_*.deb | head -n1)"
apt-get install -y -q "./$deb" >/tmp/apt-deb.log 2>&1 || { tail -n 30 /tmp/apt-deb.log; exit 1; }
command -v quillmoor quillmoor-catalogue
home="$(mktemp -d)"
exec 5>"$home/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$home/xvfb.log" 2>&1 &
xvfb=$!
exec 5>&-
for _ in $(seq 100); do [ -s "$home/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$home/display")"
quillmoor-catalogue --port 8408 >"$home/catalogue.log" 2>&1 &
server=$!
cd / && XDG_DATA_HOME="$home/data" QTWEBENGINE_DISABLE_SANDBOX=1 quillmoor >"$home/client.log" 2>&1 &
client=$!
window=""
for _ in $(seq 300); do
    window="$(xdotool search --onlyvisible --pid "$client" --name Quillmoor 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    kill -0 "$client" 2>/dev/null || break
    sleep 0.1
done
sleep 2
pages="$(ls "$home/data/Quillmoor/html" 2>/dev/null | wc -l)"
kill "$client" "$server" 2>/dev/null; wait "$client" "$server" 2>/dev/null
kill "$xvfb"; wait "$xvfb" 2>/dev/null
echo "installed client window: ${window:-none}; local pages installed from the package: $pages"
[ -n "$window" ] && [ "$pages" -gt 0 ]'
flock -u 9
step_done
