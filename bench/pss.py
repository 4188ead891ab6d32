"""Total PSS of a process and all its descendants, in MiB, and the count.

    pss.py PID          ->  "<MiB> <processes>"
    pss.py --each PID   ->  the same, and one line per process on standard
                            error: PSS, its anonymous and file-backed parts,
                            and the process's kind (browser, renderer, ...)
"""
import os
import sys


def children():
    kids = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(entry))
    return kids


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def rollup(pid):
    """Pss, Pss_Anon and Pss_File of a process, in KiB."""
    values = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and parts[2] == "kB":
                    values[parts[0].rstrip(":")] = int(parts[1])
    except OSError:
        pass
    return values


def kind(pid):
    """The process's role: its --type, or the program for the main process."""
    try:
        with open(f"/proc/{pid}/cmdline") as f:
            args = f.read().split("\0")
    except OSError:
        return "?"
    kinds = [a.split("=", 1)[1] for a in args if a.startswith(("--type=", "--utility-sub-type="))]
    return " ".join(kinds) if kinds else f"main ({os.path.basename(args[0])})"


def main():
    each = sys.argv[1] == "--each"
    root = int(sys.argv[-1])
    kids = children()
    todo, seen = [root], []
    while todo:
        pid = todo.pop()
        seen.append(pid)
        todo.extend(kids.get(pid, []))
    total = sum(pss_kib(p) for p in seen)
    if each:
        parent = {kid: pid for pid, ks in kids.items() for kid in ks}
        for pid in seen:
            r = rollup(pid)
            role = kind(pid)
            if role == "zygote" and kind(parent.get(pid, 0)) == "zygote":
                role = "renderer (forked by the zygote)"
            print(
                f"  {pid}: {r.get('Pss', 0) / 1024:.0f} MiB (anonymous {r.get('Pss_Anon', 0) / 1024:.0f},"
                f" files {r.get('Pss_File', 0) / 1024:.0f}) {role}",
                file=sys.stderr,
            )
    print(f"{total / 1024:.0f} {len(seen)}")


if __name__ == "__main__":
    main()
