# Helpers for desktop tests: a private X server (Xvfb 1920x1080) with or without openbox, and ways to
# look at and drive it. Source it from a bash script:
#
#   source "$(dirname "$0")/lib.sh"
#   start_desktop [--no-wm]          # free display from :90 up, openbox unless --no-wm; exports DISPLAY
#   start_logged OUT_FILE CMD...     # CMD in the background, stdout to OUT_FILE, stderr to OUT_FILE.err;
#                                    # sets STARTED_PID; stopped when the script exits
#   win=$(wait_for_window "信息：" 10)                       # visible window by name or class
#   win=$(wait_for_process_window "$STARTED_PID" 860 501 10) # visible window of a process, by size
#   no_process_window PID W H        # true when the process shows no such window
#   read -r x y w h <<<"$(window_geometry "$win")"; window_viewable "$win"; net_wm_state "$win"
#   pixel_at X Y                     # prints "R G B" of the screen; expect_pixel X Y "R G B"
#   drag_pointer X1 Y1 X2 Y2 [STEPS] # left press, moves in steps, release
#   request_close "$win"             # WM_DELETE_WINDOW through the window manager (wmctrl)
#   wait_for_line FILE REGEX SECONDS; wait_until SECONDS CMD...; with_timeout SECONDS CMD...
#   name_window_manager NAME         # the root stands in as the check window of a manager called NAME
#   frame_of "$win"                  # the root's child that holds the window
#   fail MESSAGE; note MESSAGE; $DESKTOP_WORK is a scratch directory removed at exit
#
# Every wait has a timeout, and a watchdog stops the whole script after DESKTOP_TEST_LIMIT seconds
# (default 55), so no test can hang.
set -euo pipefail

DESKTOP_TEST_LIMIT=${DESKTOP_TEST_LIMIT:-55}
DESKTOP_WORK=$(mktemp -d "${TMPDIR:-/tmp}/desktop-test.XXXXXX")
declare -a DESKTOP_PIDS=()  # stopped in reverse order on exit
STARTED_PID=

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

note() { echo "-- $*" >&2; }

stop_desktop() {
    local i
    for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${DESKTOP_PIDS[i]}" 2>/dev/null || true
    done
    for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= 0; i--)); do
        wait "${DESKTOP_PIDS[i]}" 2>/dev/null || true
    done
    DESKTOP_PIDS=()
    rm -rf "$DESKTOP_WORK"
}
trap stop_desktop EXIT

# Ends the script with a failure once the time limit is up, whatever it is waiting for.
start_watchdog() {
    local script_pid=$$
    (
        trap 'kill "$nap" 2>/dev/null; exit 0' TERM
        sleep "$DESKTOP_TEST_LIMIT" &
        nap=$!
        wait "$nap"
        echo "FAIL: the test ran longer than ${DESKTOP_TEST_LIMIT} s" >&2
        kill -TERM "$script_pid" 2>/dev/null
    ) &
    DESKTOP_PIDS+=($!)
}
start_watchdog

# Runs a command with a time limit (seconds), then kills it.
with_timeout() {
    local seconds=$1
    shift
    timeout --kill-after=2 "$seconds" "$@"
}

# Polls a shell condition every 0.1 s until it holds or the timeout (seconds) passes.
wait_until() {
    local timeout=$1
    shift
    local deadline=$((SECONDS + timeout))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

display_free() {
    [[ ! -e /tmp/.X$1-lock && ! -e /tmp/.X11-unix/X$1 ]]
}

# Starts Xvfb on the first free display from 90 up, openbox unless --no-wm, and exports DISPLAY.
start_desktop() {
    local with_wm=1
    [[ ${1:-} == --no-wm ]] && with_wm=0
    local n xvfb_pid started=0
    for ((n = 90; n < 190; n++)); do
        display_free "$n" || continue
        # -noreset: without it the server resets when xdpyinfo, its first client, hangs up.
        Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$DESKTOP_WORK/xvfb.log" 2>&1 &
        xvfb_pid=$!
        # Another test may take the same number at the same moment: only one server gets the lock
        # file, the other exits, and its test goes on to the next number.
        if xvfb_owns_display "$n" "$xvfb_pid"; then
            started=1
            break
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    done
    ((started)) || fail "no X server could be started"
    DESKTOP_PIDS+=("$xvfb_pid")
    export DISPLAY=":$n"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    note "Xvfb on $DISPLAY"
    if ((with_wm)); then
        openbox --sm-disable >"$DESKTOP_WORK/openbox.log" 2>&1 &
        DESKTOP_PIDS+=($!)
        wait_until 10 wm_running || fail "openbox did not start: $(cat "$DESKTOP_WORK/openbox.log")"
    fi
}

# Waits until the server of process $2 owns display $1 (its lock file names it) and answers; false
# as soon as the server has exited, or after 10 s.
xvfb_owns_display() {
    local deadline=$((SECONDS + 10)) owner
    while ((SECONDS < deadline)) && kill -0 "$2" 2>/dev/null; do
        owner=
        read -r owner 2>/dev/null <"/tmp/.X$1-lock" || true
        if [[ $owner == "$2" ]] && xdpyinfo -display ":$1" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Runs a command in the background with its output in a file; it is stopped when the script exits.
start_logged() {
    local out=$1
    shift
    "$@" >"$out" 2>"$out.err" &
    STARTED_PID=$!
    DESKTOP_PIDS+=("$STARTED_PID")
}

# Prints the first visible window whose name or class matches (xdotool's regular expression).
wait_for_window() {
    local pattern=$1 timeout=$2
    local deadline=$((SECONDS + timeout)) ids
    while ((SECONDS < deadline)); do
        ids=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null ||
            xdotool search --onlyvisible --class "$pattern" 2>/dev/null || true)
        if [[ -n $ids ]]; then
            head -n1 <<<"$ids"
            return 0
        fi
        sleep 0.1
    done
    fail "no window '$pattern' within $timeout s"
}

# Prints the visible window of a process with the given size.
wait_for_process_window() {
    local pid=$1 w=$2 h=$3 timeout=$4
    local deadline=$((SECONDS + timeout)) id
    while ((SECONDS < deadline)); do
        for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
            read -r _ _ ww wh <<<"$(window_geometry "$id")"
            if [[ $ww == "$w" && $wh == "$h" ]]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "no ${w}x${h} window of process $pid within $timeout s"
}

# True when the process shows no window of that size.
no_process_window() {
    local pid=$1 w=$2 h=$3 id
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
        read -r _ _ ww wh <<<"$(window_geometry "$id")"
        [[ $ww == "$w" && $wh == "$h" ]] && return 1
    done
    return 0
}

# Prints "X Y W H": the window's absolute position and size.
window_geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        END { print x, y, w, h }'
}

window_viewable() {
    xwininfo -id "$1" | grep -q 'Map State: IsViewable'
}

# Prints the window's _NET_WM_STATE atoms, comma separated, as xprop shows them.
net_wm_state() {
    xprop -id "$1" _NET_WM_STATE
}

# Prints "R G B" of the screen pixel at X Y.
pixel_at() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | head -n1 |
        { read -r hex && printf '%d %d %d\n' "0x${hex:0:2}" "0x${hex:2:2}" "0x${hex:4:2}"; }
}

# Fails unless the screen pixel at X Y is "R G B".
expect_pixel() {
    local got
    got=$(pixel_at "$1" "$2")
    [[ $got == "$3" ]] || fail "pixel at $1,$2 is '$got', expected '$3'"
}

# Presses the left button at X1 Y1, moves to X2 Y2 in STEPS steps (default 10), releases.
drag_pointer() {
    local x1=$1 y1=$2 x2=$3 y2=$4 steps=${5:-10} i
    xdotool mousemove "$x1" "$y1"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.2
    for ((i = 1; i <= steps; i++)); do
        xdotool mousemove $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps))
        sleep 0.05
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 0.3
}

# Waits until a line of FILE matches the extended regular expression.
wait_for_line() {
    local file=$1 pattern=$2 timeout=$3
    wait_until "$timeout" grep -Eq "$pattern" "$file" || fail "no line /$pattern/ in $file within $timeout s"
}

# Sends WM_DELETE_WINDOW as a window manager does (needs a window manager: wmctrl asks it).
request_close() {
    wmctrl -i -c "$1"
}

# Makes the server say a window manager called $1 runs, as _NET_SUPPORTING_WM_CHECK tells it: the
# root window serves as the check window, naming itself and the manager.
name_window_manager() {
    local root
    root=$(xwininfo -root | awk '/Window id:/ { print $4; exit }')
    xprop -root -f _NET_SUPPORTING_WM_CHECK 32x -set _NET_SUPPORTING_WM_CHECK "$root"
    xprop -root -f _NET_WM_NAME 8u -set _NET_WM_NAME "$1"
}

# The top-level window that holds $1: the window manager's frame, or the window itself.
frame_of() {
    local w=$1 parent
    while parent=$(xwininfo -id "$w" -tree | awk '/Parent window id:/ { print $4; exit }') &&
        [[ $parent != "$(xwininfo -root | awk '/Window id:/ { print $4; exit }')" ]]; do
        w=$parent
    done
    echo "$w"
}
