#!/usr/bin/env bash
# Table row: a 256 MiB transfer on loopback, GThreadDownload against the curl
# command-line tool (medians of alternating runs, see run-transfer-bench.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$("$here/run-transfer-bench.sh" "$@" | tee /dev/stderr)"
read -r qw qc < <(awk '/^  quillmoor/ {print $3, $6}' <<<"$out")
read -r cw cc < <(awk '/^  curl/ {print $3, $6}' <<<"$out")
read -r rw rc < <(awk '/^  ratio/ {print $3, $5}' <<<"$out")
echo "| transfer of 256 MiB on loopback | ${qw} s wall / ${qc} s CPU | curl ${cw} / ${cc} | ${rw} / ${rc} | ≤ 1.0 |"
