# Shared parts of the start-up, memory and play rows (sourced by row-*.sh):
# the programs under test, the baseline program, a virtual X server, the
# catalogue server on the end-to-end port, process-tree PSS and medians.
# Every process started here is ended by its process id on exit.
bench_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench_root="$(cd "$bench_here/.." && pwd)"
bench_build="${1:-$bench_root/build}"
bench_build="$(cd "$bench_build" && pwd)"
bench_client="$bench_build/tests/e2e/quillmoor-e2e"
bench_server="$bench_build/quillmoor-catalogue"
bench_sample="$bench_build/share/quillmoor-catalogue/sample"
bench_port="$(sed -n 's/^QUILLMOOR_E2E_PORT:STRING=//p' "$bench_build/CMakeCache.txt")"
bench_web="http://www.quillmoor.localhost:$bench_port/flash/clientweb"
bench_runs="${BENCH_RUNS:-5}"
bench_tmp="$(mktemp -d /tmp/quillmoor-bench-XXXXXX)"
bench_pids=()

bench_log() { echo "$*" >&2; }

bench_cleanup() {
    local i
    for ((i = ${#bench_pids[@]} - 1; i >= 0; i--)); do
        kill -TERM -- "-${bench_pids[i]}" 2>/dev/null || kill -TERM "${bench_pids[i]}" 2>/dev/null || true
    done
    sleep 0.5
    for ((i = ${#bench_pids[@]} - 1; i >= 0; i--)); do
        kill -KILL -- "-${bench_pids[i]}" 2>/dev/null || true
    done
    rm -rf "$bench_tmp"
}
trap bench_cleanup EXIT

for needed in "$bench_client" "$bench_server"; do
    [ -x "$needed" ] || { bench_log "missing $needed: build the targets quillmoor-e2e and quillmoor-catalogue"; exit 1; }
done

# The baseline: a bare web view built from the Qt packages alone, once.
bench_bare="$bench_tmp/bare_view"
bench_build_bare() {
    local cache="${XDG_CACHE_HOME:-$HOME/.cache}/quillmoor-bench"
    mkdir -p "$cache"
    if [ ! -x "$cache/bare_view" ] || [ "$bench_here/BareView.cpp" -nt "$cache/bare_view" ]; then
        bench_log "building the baseline program"
        # shellcheck disable=SC2046
        g++ -std=c++17 -O2 -fPIC "$bench_here/BareView.cpp" -o "$cache/bare_view" \
            $(pkg-config --cflags --libs Qt6WebEngineWidgets Qt6WebEngineCore Qt6Widgets Qt6Gui Qt6Core)
    fi
    cp "$cache/bare_view" "$bench_bare"
}

# shellcheck source=../scripts/xvfb.sh
source "$bench_here/../scripts/xvfb.sh"

bench_start_display() {
    local xvfb_pid=""
    if ! start_xvfb "$bench_tmp"; then
        [ -z "$xvfb_pid" ] || bench_pids+=("$xvfb_pid")
        exit 1
    fi
    bench_pids+=("$xvfb_pid")
}

bench_start_catalogue() {
    setsid "$bench_server" --port "$bench_port" >"$bench_tmp/server.log" 2>&1 &
    bench_pids+=($!)
    local i
    for ((i = 0; i < 100; i++)); do
        grep -q '^listening' "$bench_tmp/server.log" 2>/dev/null && return 0
        sleep 0.1
    done
    bench_log "the catalogue server did not start (port $bench_port in use?)"
    exit 1
}

# A free TCP port for a debugging connection.
bench_free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts a program in its own process group with its own application-data
# folder; sets bench_pid. bench_start PROGRAM APPDATA CDP_PORT [ARGS...]
bench_start() {
    local program="$1" appdata="$2" cdp="$3"
    shift 3
    mkdir -p "$appdata/Quillmoor/config" "$appdata/Quillmoor/data"
    APPDATA="$appdata" QTWEBENGINE_REMOTE_DEBUGGING="${cdp:+127.0.0.1:$cdp}" \
        setsid "$program" "$@" >"$bench_tmp/program.log" 2>&1 &
    bench_pid=$!
    bench_pids+=("$bench_pid")
}

bench_stop() {
    kill -TERM -- "-$1" 2>/dev/null || true
    local i
    for ((i = 0; i < 50; i++)); do
        kill -0 -- "-$1" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL -- "-$1" 2>/dev/null || true
    sleep 0.2
}

# Total PSS (MiB) and number of processes of the tree under a pid; with
# BENCH_EACH=1 each process's share goes to standard error too.
bench_pss() {
    if [ "${BENCH_EACH:-0}" = 1 ]; then python3 "$bench_here/pss.py" --each "$1"; else python3 "$bench_here/pss.py" "$1"; fi
}

# The memory rows measure the client against a bare web view, run after run:
# client/clientn and bare/baren collect the PSS (MiB) and process counts.
client=() clientn=() bare=() baren=()

# Waits SECONDS, records the PSS and process count of the program started
# last in the arrays NAME and NAMEn (client or bare), and stops it.
# bench_measure NAME SECONDS
bench_measure() {
    local -n bench_mibs="$1"
    local -n bench_counts="$1n"
    local mib n
    sleep "$2"
    read -r mib n < <(bench_pss "$bench_pid")
    bench_stop "$bench_pid"
    bench_mibs+=("$mib")
    bench_counts+=("$n")
}

bench_log_memory_run() { # RUN
    bench_log "run $1: quillmoor ${client[-1]} MiB (${clientn[-1]} processes), bare view ${bare[-1]} MiB (${baren[-1]})"
}

# The table row of a memory comparison, from the medians of all runs.
# bench_memory_row WHAT BASELINE GOAL
bench_memory_row() {
    local c b
    c="$(bench_median "${client[@]}")"
    b="$(bench_median "${bare[@]}")"
    echo "| $1 | $c MiB, $(bench_median "${clientn[@]}") processes | $2$b MiB, $(bench_median "${baren[@]}") processes | $(bench_ratio "$c" "$b") | $3 |"
}

# Median of the numbers given.
bench_median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bench_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

# A library game played by the benchmarks: id, name, movie.
bench_add_game() {
    local appdata="$1" id="$2" movie="$3"
    local folder="$appdata/Quillmoor/data/$id"
    mkdir -p "$folder"
    printf '[main]\r\nname=game%s\r\nswf=%s.swf\r\ngif=%s\r\n' "$id" "$id" "$id" >"$folder/config.ini"
    cp "$movie" "$folder/$id.swf"
    printf 'GIF89a' >"$folder/$id"
}

# The player page of the client, as a file next to the player's files and
# the movies, for the baseline (the page's own text, from its source).
bench_player_page() {
    local folder="$1"
    mkdir -p "$folder"
    python3 - "$bench_root/ui/web/PlayerPage.cpp" "$folder/player.html" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8").read()
start = text.index('R"html(') + len('R"html(')
open(sys.argv[2], "w", encoding="utf-8").write(text[start:text.index(')html"', start)])
PY
    ln -sfn "$(cd "$bench_root/node_modules/@ruffle-rs/ruffle" && pwd)" "$folder/ruffle"
}

bench_node() { (cd "$bench_root" && node "$bench_here/drive.mjs" "$@"); }
