#!/usr/bin/env python3
"""Signs programs of a catalogue's maintenance folder with the publisher's key.

Each FILE gets a detached signature FILE.sig beside it: the 64-byte Ed25519
signature of the whole file, which the client checks before it starts a
downloaded program. Uses the openssl command line tool:

    sign_programs.py --key publisher-private.pem rivgame/QuillmoorSetup.sh ...
"""
import argparse
import os
import subprocess
import sys


def sign(key, path):
    out = path + ".sig"
    tmp = out + ".tmp"
    subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", path, "-out", tmp],
                   check=True)
    if os.path.getsize(tmp) != 64:
        os.remove(tmp)
        sys.exit("sign_programs: %s is not an Ed25519 key" % key)
    os.replace(tmp, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--key", required=True, help="the Ed25519 private key (PEM)")
    parser.add_argument("--stamp", help="file touched once every program is signed")
    parser.add_argument("files", nargs="+", help="the programs to sign")
    args = parser.parse_args()
    for path in args.files:
        sign(args.key, path)
    if args.stamp:
        with open(args.stamp, "w", encoding="ascii") as stamp:
            stamp.write("\n".join(args.files) + "\n")


if __name__ == "__main__":
    main()
