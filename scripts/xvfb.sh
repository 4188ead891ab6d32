# shellcheck shell=bash
# Sourced by the scripts that need a display of their own (run.sh, the frame
# test, the benchmarks): starts a virtual X server on a display number it
# picks itself.
#
#   start_xvfb FOLDER
#
# The server's log goes to FOLDER/xvfb.log. On success DISPLAY is exported,
# the Qt platform is X11 (QT_QPA_PLATFORM and WAYLAND_DISPLAY unset) and
# xvfb_pid holds the server's process id, for the caller to stop. When no
# display number is reported within ten seconds, the log is printed to
# standard error and the function returns 1 (xvfb_pid is still set when the
# server was started, so the caller's clean-up ends it).

start_xvfb() {
    local folder="$1" i
    : >"$folder/display"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for ((i = 0; i < 100; i++)); do
        [ -s "$folder/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$folder/display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$folder/xvfb.log" >&2
        return 1
    fi
    DISPLAY=":$(head -n 1 "$folder/display")"
    export DISPLAY
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}
