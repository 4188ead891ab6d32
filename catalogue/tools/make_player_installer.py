#!/usr/bin/env python3
"""Makes "install_flash_player_ax.exe" of the sample catalogue: a
self-extracting shell script that carries the web player files (the npm
package @ruffle-rs/ruffle) and installs them into <root>/player/.

Run from the client's update folder (<root>/config/update/) with
-set_integration, it finds the root folder from its own place; run from
elsewhere, it computes the root folder as the client does ($APPDATA/Quillmoor,
else $XDG_DATA_HOME/Quillmoor, else ~/.local/share/Quillmoor).

Without player files (--player missing or empty) it writes an installer that
reports that it carries no player and fails, so the client's installation
dialog ends with its failure message instead of pretending success.

Standard library only.
"""

import argparse
import io
import json
import os
import tarfile

HEADER = r"""#!/bin/sh
# Quillmoor web player installer: carries the web player files %(what)s
# and installs them into the player/ folder of the Quillmoor root folder.
# Usage: install_flash_player_ax.exe -set_integration
set -u
PAYLOAD_BYTES=%(payload)d

if [ "${1-}" != "-set_integration" ]; then
    echo "usage: $0 -set_integration" >&2
    exit 2
fi
if [ "$PAYLOAD_BYTES" -eq 0 ]; then
    echo "$0: this installer carries no player files (they were missing when it was built)" >&2
    exit 1
fi

self_dir=$(cd "$(dirname "$0")" && pwd) || exit 1
self="$self_dir/$(basename "$0")"
case "$self_dir" in
    */config/update) root=${self_dir%%/config/update} ;;
    *)
        if [ -n "${APPDATA-}" ] && [ "${#APPDATA}" -le 259 ]; then
            root="${APPDATA%%/}/Quillmoor"
        elif [ -n "${XDG_DATA_HOME-}" ]; then
            root="${XDG_DATA_HOME%%/}/Quillmoor"
        else
            root="$HOME/.local/share/Quillmoor"
        fi
        ;;
esac

mkdir -p "$root" || exit 1
work=$(mktemp -d "$root/.player.XXXXXX") || exit 1
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# The payload is the last PAYLOAD_BYTES bytes of this file, a gzip'd tar.
if ! tail -c "$PAYLOAD_BYTES" "$self" | tar -xzf - -C "$work"; then
    echo "$0: the player files could not be unpacked" >&2
    exit 1
fi
if [ ! -f "$work/ruffle.js" ]; then
    echo "$0: the payload holds no ruffle.js" >&2
    exit 1
fi
chmod 755 "$work"

# Swap the new folder in; an older player is replaced only once the new one
# is complete.
if [ -e "$root/player" ]; then
    rm -rf "$root/player.old" && mv "$root/player" "$root/player.old" || exit 1
fi
if ! mv "$work" "$root/player"; then
    [ -e "$root/player.old" ] && mv "$root/player.old" "$root/player"
    exit 1
fi
rm -rf "$root/player.old"
echo "installed the web player into $root/player"
exit 0
"""


def payload_of(folder):
    """A reproducible gzip'd tar of the folder's files (no folders inside)."""
    buffer = io.BytesIO()
    names = []
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames.sort()
        for name in sorted(filenames):
            full = os.path.join(dirpath, name)
            names.append((os.path.relpath(full, folder), full))
    import gzip
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        for rel, full in names:
            info = tarfile.TarInfo(rel)
            info.size = os.path.getsize(full)
            info.mode = 0o644
            info.mtime = 0
            with open(full, "rb") as f:
                tar.addfile(info, f)
    with gzip.GzipFile(fileobj=buffer, mode="wb", mtime=0) as gz:
        gz.write(raw.getvalue())
    return buffer.getvalue()


def main():
    parser = argparse.ArgumentParser(description="Makes the web player installer.")
    parser.add_argument("--player", default="", help="folder of the @ruffle-rs/ruffle package")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    payload = b""
    what = "(none: built without them)"
    if args.player and os.path.isfile(os.path.join(args.player, "ruffle.js")):
        payload = payload_of(args.player)
        try:
            with open(os.path.join(args.player, "package.json"), encoding="utf-8") as f:
                meta = json.load(f)
            what = "of %s %s" % (meta.get("name", "ruffle"), meta.get("version", ""))
        except (OSError, ValueError):
            what = "of the ruffle web player"
    script = (HEADER % {"what": what, "payload": len(payload)}).encode("utf-8")
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    tmp = args.out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(script)
        f.write(payload)
    os.chmod(tmp, 0o755)
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
