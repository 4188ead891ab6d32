#!/usr/bin/env python3
"""Copies UTF-8 text files into a folder as code page 936 (GBK) bytes.

Fails on a character without a code page 936 form, so an installed page never
carries a replacement character. Line ends are kept. Standard library only.
"""

import argparse
import os
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder to write into")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for path in args.files:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8")
        try:
            data = text.encode("gbk")
        except UnicodeEncodeError as error:
            sys.exit("%s: %s" % (path, error))
        target = os.path.join(args.out, os.path.basename(path))
        tmp = target + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, target)


if __name__ == "__main__":
    main()
