#!/usr/bin/env python3
"""Fails when a source file includes a header against the layer order.

Every '#include "folder/File.h"' of the program's sources is checked against
the folders its own folder may use:

    platform < storage < net < games, maint < ui (ui/web) < app
    catalogue uses platform only

A folder may include its own headers and those of any lower layer, never one
of a higher layer or of a neighbour on the same level (games and maint know
nothing of each other; ui outside ui/web knows nothing of the web engine).
The logic libraries (platform to maint) must also not include a header of Qt
Widgets or Qt WebEngine: they are tested without a display. Which headers
those are is read from the Qt installation (--qt-include), so a class header
such as <QWidget> is caught as well as <QtWidgets/QWidget>.

Usage: check_layers.py --root <source root> --qt-include <qt6 include dir>
"""

import argparse
import os
import re
import sys

# What each source folder may include, besides itself. Longest folder first
# wins, so ui/web is looked up before ui.
LOGIC = ["platform", "storage", "net", "games", "maint"]
ALLOWED = {
    "platform": [],
    "storage": ["platform"],
    "net": ["platform", "storage"],
    "games": ["platform", "storage", "net"],
    "maint": ["platform", "storage", "net"],
    # The pictures compiled in as resources: data under the user interface.
    "res": [],
    "ui": ["platform", "storage", "net", "games", "maint", "res"],
    "ui/web": ["platform", "storage", "net", "games", "maint", "res", "ui"],
    "app": ["platform", "storage", "net", "games", "maint", "res", "ui", "ui/web"],
    "catalogue": ["platform"],
}

# Known exceptions, each waiting for a file to move to its own layer, as
# ("including/File.cpp", "included/Header.h"): why it waits. None today; an
# entry whose include is gone fails the check, so the list cannot go stale.
EXCEPTIONS = {}

# Qt modules a logic library must not use, and modules ui/ must leave to ui/web.
WIDGET_MODULES = ["QtWidgets", "QtWebEngineCore", "QtWebEngineWidgets", "QtWebEngineQuick", "QtWebChannel"]
WEB_MODULES = ["QtWebEngineCore", "QtWebEngineWidgets", "QtWebEngineQuick", "QtWebChannel"]

QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")


def folder_of(path):
    """The layer folder of a path relative to the root ("ui/web", "net", ...)."""
    parts = path.split("/")
    if len(parts) > 2 and parts[0] == "ui" and parts[1] == "web":
        return "ui/web"
    return parts[0] if len(parts) > 1 else None


def qt_module_of(header, qt_include):
    """The Qt module that provides <header>, or None when it is not Qt's."""
    if "/" in header:
        module = header.split("/", 1)[0]
        return module if module.startswith("Qt") else None
    if not header.startswith("Q"):
        return None
    for module in WIDGET_MODULES:
        if os.path.isfile(os.path.join(qt_include, module, header)):
            return module
    return None


def check(root, qt_include):
    faults = []
    used_exceptions = set()
    for layer in ALLOWED:
        base = os.path.join(root, layer)
        for folder, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                own = folder_of(rel)
                if own != layer:
                    continue  # ui/web files are checked as ui/web, not ui
                allowed = set(ALLOWED[own]) | {own}
                with open(full, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        where = f"{rel}:{number}"
                        quoted = QUOTED.match(line)
                        if quoted:
                            header = quoted.group(1)
                            target = folder_of(header)
                            if target is None or target not in ALLOWED:
                                continue  # a generated file next to the source
                            if target in allowed:
                                continue
                            if (rel, header) in EXCEPTIONS:
                                used_exceptions.add((rel, header))
                                continue
                            faults.append(f"{where}: {own}/ may not include \"{header}\" ({target}/ is not below it)")
                            continue
                        angled = ANGLED.match(line)
                        if not angled:
                            continue
                        module = qt_module_of(angled.group(1), qt_include)
                        if own in LOGIC and module in WIDGET_MODULES:
                            faults.append(f"{where}: the logic library {own}/ may not include <{angled.group(1)}> "
                                          f"({module})")
                        elif own == "ui" and module in WEB_MODULES:
                            faults.append(f"{where}: ui/ may not include <{angled.group(1)}> ({module}): "
                                          f"the web engine stays in ui/web/")
    for stale in sorted(set(EXCEPTIONS) - used_exceptions):
        faults.append(f"stale exception {stale}: the include is gone, remove it from the list")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--qt-include", required=True)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.qt_include, "QtWidgets", "QWidget")):
        print(f"no Qt Widgets headers under {args.qt_include}", file=sys.stderr)
        return 2
    faults = check(args.root, args.qt_include)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layer order", file=sys.stderr)
        return 1
    print("every include follows the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
