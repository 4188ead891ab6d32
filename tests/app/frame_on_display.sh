#!/usr/bin/env bash
# Drives the real program on a virtual X server of its own: the window shows
# after about a second at 970 x 630 in the middle of a 1280 x 1024 screen, with
# its title, orange frame, rounded top corners, title bar and main bar; the
# title bar buttons and the top border maximise and restore it; the grip and
# a drag move the splitter of the left pane; F1 closes it
# with exit code 0 unless "fast_close" is 0; the close button closes it; and
# without a usable display it still ends with exit code 0.
# Usage: frame_on_display.sh PATH_TO_QUILLMOOR
set -uo pipefail

program="$1"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-frame.XXXXXX")"
xvfb_pid=""
client_pid=""
failures=0

cleanup() {
    if [ -n "$client_pid" ] && kill -0 "$client_pid" 2>/dev/null; then
        kill "$client_pid" 2>/dev/null
        wait "$client_pid" 2>/dev/null
    fi
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

expect_eq() { # what actual expected
    if [ "$2" != "$3" ]; then
        fail "$1: got '$2', expected '$3'"
    else
        echo "ok: $1 = $2"
    fi
}

# A virtual X server on a display number it picks itself.
# shellcheck source=../../scripts/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
start_xvfb "$tmp" || exit 1
echo "display $DISPLAY"

now_ms() { date +%s%3N; }

# Starts the client with its own application-data folder; the optional
# argument is the content of play.ini.
start_client() {
    local appdata="$tmp/appdata-$1"
    mkdir -p "$appdata/Quillmoor/config"
    if [ -n "${2:-}" ]; then
        printf '%s' "$2" >"$appdata/Quillmoor/config/play.ini"
    fi
    started_ms=$(now_ms)
    APPDATA="$appdata" "$program" >"$tmp/client-$1.log" 2>&1 &
    client_pid=$!
}

# Waits for the client's visible window; sets $window and $shown_after_ms.
wait_window() {
    window=""
    for _ in $(seq 200); do
        window="$(xdotool search --onlyvisible --pid "$client_pid" --name 'Quillmoor' 2>/dev/null | head -n1)"
        [ -n "$window" ] && break
        sleep 0.05
    done
    shown_after_ms=$(($(now_ms) - started_ms))
    [ -n "$window" ]
}

geometry() { # WxH+X+Y of the window
    local info x y w h
    info="$(xwininfo -id "$window")"
    x="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
    y="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
    w="$(sed -n 's/.*Width: *//p' <<<"$info")"
    h="$(sed -n 's/.*Height: *//p' <<<"$info")"
    echo "${w}x${h}${x/#/+}${y/#/+}" | sed 's/+-/-/g'
}

wait_geometry() { # expected
    for _ in $(seq 200); do
        [ "$(geometry)" = "$1" ] && break
        sleep 0.05
    done
    geometry
}

# Waits until two screenshots in a row are the same: the client has laid out
# and painted its window at the new size, so a click lands on what the new
# layout put there (on a busy machine the window's size changes well before
# the client has moved its parts).
wait_settled() {
    local previous="" current
    for _ in $(seq 25); do
        current="$(import -window root png:- | md5sum)"
        [ "$current" = "$previous" ] && return
        previous="$current"
        sleep 0.2
    done
}

# Waits for the client to end; sets $exit_code to its exit code, or to
# "running". Runs in this shell (not a subshell), which is the client's parent.
wait_exit() { # seconds
    exit_code=running
    for _ in $(seq $(($1 * 10))); do
        if ! kill -0 "$client_pid" 2>/dev/null; then
            wait "$client_pid"
            exit_code=$?
            client_pid=""
            return
        fi
        sleep 0.1
    done
}

pixel() { # file x y -> r,g,b
    convert "$1" -format "%[fx:round(255*p{$2,$3}.r)],%[fx:round(255*p{$2,$3}.g)],%[fx:round(255*p{$2,$3}.b)]" info:
}

click_at() { # x y [repeat]
    xdotool mousemove --sync "$1" "$2"
    xdotool click --repeat "${3:-1}" --delay 80 1
}

# 1. The window, its look, and F1 with the default settings.
start_client default
if ! wait_window; then
    fail "no window appeared"
    cat "$tmp/client-default.log" >&2
    exit 1
fi
echo "window $window shown after ${shown_after_ms} ms"
if [ "$shown_after_ms" -lt 900 ] || [ "$shown_after_ms" -gt 6000 ]; then
    fail "the window showed after ${shown_after_ms} ms, expected about one second"
fi
expect_eq "title" "$(xdotool getwindowname "$window")" "Quillmoor――体积小巧，经典游戏一点即玩！"
expect_eq "geometry" "$(geometry)" "970x630+155+197"

sleep 0.5
import -window root "$tmp/shot.png"
left=155
top=197
orange="254,146,8"
light="255,197,92"
expect_eq "left border line" "$(pixel "$tmp/shot.png" $left $((top + 300)))" "$orange"
expect_eq "left border inner line" "$(pixel "$tmp/shot.png" $((left + 1)) $((top + 300)))" "$light"
expect_eq "right border line" "$(pixel "$tmp/shot.png" $((left + 969)) $((top + 300)))" "$orange"
expect_eq "top border line" "$(pixel "$tmp/shot.png" $((left + 500)) $top)" "$orange"
expect_eq "bottom border line" "$(pixel "$tmp/shot.png" $((left + 500)) $((top + 629)))" "$orange"
expect_eq "bottom bar (cream)" "$(pixel "$tmp/shot.png" $((left + 500)) $((top + 610)))" "255,243,221"
# Rounded top corners: the screen's black shows through; the bottom corners
# are square.
expect_eq "top left corner cut" "$(pixel "$tmp/shot.png" $left $top)" "0,0,0"
expect_eq "top right corner cut" "$(pixel "$tmp/shot.png" $((left + 969)) $top)" "0,0,0"
expect_eq "corner outline" "$(pixel "$tmp/shot.png" $((left + 1)) $((top + 2)))" "$orange"
expect_eq "bottom left corner" "$(pixel "$tmp/shot.png" $left $((top + 629)))" "$orange"
# The title bar: the frame gradient starts at (250,144,14) under the border.
expect_eq "title bar gradient" "$(pixel "$tmp/shot.png" $((left + 500)) $((top + 3)))" "250,144,14"
title_pixel="$(pixel "$tmp/shot.png" $((left + 500)) $((top + 15)))"
case "$title_pixel" in
250,* | 251,* | 252,* | 253,*) echo "ok: title bar is orange ($title_pixel)" ;;
*) fail "title bar pixel $title_pixel is not the frame gradient" ;;
esac
# The main bar's bottom line, between the tabs and the search area, in the
# main column (reachable catalogue) or right of the closed left pane.
mainbar_line_y=$((top + 4 + 35 + 26))
found_line=no
for x in $((left + 4 + 5 + 166 + 10 + 330)) $((left + 4 + 5 + 10 + 330)); do
    if [ "$(pixel "$tmp/shot.png" "$x" "$mainbar_line_y")" = "$orange" ]; then
        found_line=yes
    fi
done
expect_eq "main bar bottom line" "$found_line" "yes"
# The first tab's picture is not the plain gradient behind it.
tab_pixel="$(pixel "$tmp/shot.png" $((left + 4 + 5 + 10 + 30)) $((top + 4 + 35 + 13)))"
tab_pixel2="$(pixel "$tmp/shot.png" $((left + 4 + 5 + 166 + 10 + 30)) $((top + 4 + 35 + 13)))"
if [ "$tab_pixel" = "0,0,0" ] && [ "$tab_pixel2" = "0,0,0" ]; then
    fail "no tab painted"
fi

xdotool windowfocus --sync "$window"
xdotool key F1
wait_exit 5
expect_eq "exit code after F1" "$exit_code" "0"

# 2. fast_close=0: F1 does nothing; maximise, restore and close with the mouse.
start_client noclose $'[main]\r\nfast_close=0\r\n'
wait_window || fail "no window with fast_close=0"
xdotool windowfocus --sync "$window"
xdotool key F1
sleep 1.5
expect_eq "still running after F1 with fast_close=0" "$(kill -0 "$client_pid" 2>/dev/null && echo yes)" "yes"
xdotool key Escape
sleep 0.3
expect_eq "Escape outside full screen changes nothing" "$(geometry)" "970x630+155+197"

# The maximise button sits left of the close button, 5 pixels from the right.
max_x=$((left + 4 + 962 - 5 - 32 - 17))
button_y=$((top + 4 + 12))
click_at $max_x $button_y
expect_eq "maximised onto the work area" "$(wait_geometry 1284x1028-2-2)" "1284x1028-2-2"
wait_settled
# The same button, now "restore", moved with the maximised window.
click_at $((-2 + 4 + 1276 - 5 - 32 - 17)) $((-2 + 4 + 12))
expect_eq "restored" "$(wait_geometry 970x630+155+197)" "970x630+155+197"
wait_settled
# A double click on the top sizing border maximises.
click_at $((left + 500)) $((top + 1)) 2
expect_eq "top border double click maximises" "$(wait_geometry 1284x1028-2-2)" "1284x1028-2-2"
wait_settled
# A double click on the title bar restores.
click_at 500 $((4 + 12)) 2
expect_eq "title bar double click restores" "$(wait_geometry 970x630+155+197)" "970x630+155+197"
wait_settled
# Dragging the right border makes the window wider.
xdotool mousemove --sync $((left + 968)) $((top + 300)) mousedown 1
xdotool mousemove --sync $((left + 1018)) $((top + 300))
xdotool mouseup 1
expect_eq "resized by the border" "$(wait_geometry 1020x630+155+197)" "1020x630+155+197"
sleep 0.5 # the new size is painted after the geometry changes
import -window root "$tmp/wide.png"
expect_eq "right border follows" "$(pixel "$tmp/wide.png" $((left + 1019)) $((top + 300)))" "$orange"
# The close button ends the program.
click_at $((left + 4 + 1012 - 5 - 16)) $button_y
wait_exit 5
expect_eq "exit code after the close button" "$exit_code" "0"

# 3. The interactive splitter between the left pane and the centre. No
# catalogue runs here, so the window starts offline with the left pane closed:
# its 10-pixel bar sits at the left edge, and each pane container draws an
# orange line at its left and right edges.
start_client splitter
wait_window || fail "no window for the splitter checks"
xdotool windowfocus --sync "$window"
sleep 0.5
pane_left=$((left + 4 + 5)) # left border bar, then the left pane
row=$((top + 400))
grip_y=$((top + 4 + 35 + (630 - 8 - 35 - 30) / 2))
# A click on the grip opens the left pane at its standard width of 170.
click_at $((pane_left + 5)) "$grip_y"
sleep 1
import -window root "$tmp/open.png"
expect_eq "grip opens the left pane: its right edge" "$(pixel "$tmp/open.png" $((pane_left + 169)) $row)" "$orange"
expect_eq "grip opens the left pane: main pane after the bar" "$(pixel "$tmp/open.png" $((pane_left + 180)) $row)" "$orange"
# Dragging the bar 60 pixels to the right widens the left pane to 230.
xdotool mousemove --sync $((pane_left + 175)) $((row + 50)) mousedown 1
xdotool mousemove --sync $((pane_left + 205)) $((row + 50))
xdotool mousemove --sync $((pane_left + 235)) $((row + 50))
xdotool mouseup 1
sleep 1
import -window root "$tmp/dragged.png"
expect_eq "dragged bar: left pane's right edge" "$(pixel "$tmp/dragged.png" $((pane_left + 229)) $row)" "$orange"
expect_eq "dragged bar: main pane after the bar" "$(pixel "$tmp/dragged.png" $((pane_left + 240)) $row)" "$orange"
expect_eq "dragged bar: old edge is gone" "$(pixel "$tmp/dragged.png" $((pane_left + 169)) $row)" "255,255,255"
# The grip closes the pane again, and reopens it at 170.
click_at $((pane_left + 235)) "$grip_y"
sleep 1
import -window root "$tmp/closed.png"
expect_eq "grip closes the left pane: main pane at the bar" "$(pixel "$tmp/closed.png" $((pane_left + 10)) $row)" "$orange"
expect_eq "grip closes the left pane: nothing at the old edge" "$(pixel "$tmp/closed.png" $((pane_left + 229)) $row)" "255,255,255"
click_at $((pane_left + 5)) "$grip_y"
sleep 1
import -window root "$tmp/reopened.png"
expect_eq "grip reopens the left pane at 170" "$(pixel "$tmp/reopened.png" $((pane_left + 169)) $row)" "$orange"
xdotool key F1
wait_exit 5
expect_eq "exit code after the splitter checks" "$exit_code" "0"

# 4. Without a display, and with a display that cannot be opened.
env -u DISPLAY APPDATA="$tmp/appdata-none" "$program" >"$tmp/none.log" 2>&1
expect_eq "exit code without a display" "$?" "0"
DISPLAY=":59999" APPDATA="$tmp/appdata-none" timeout 20 "$program" >"$tmp/bad.log" 2>&1
expect_eq "exit code with a display that cannot be opened" "$?" "0"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all display checks passed"
