# Starts one desktop headless for a desktop test and drives it as a user would. Source it from a bash
# script (it sources ../lib.sh, so fail, note, wait_until, start_logged and the watchdog are there):
#
#   source "$(dirname "$0")/session/session.sh"
#   start_session NAME '#rrggbb'    # x11, x11-picom, gnome, kde, sway or weston, 1920x1080, one solid
#                                   # colour as the background; exits 77 (skip) with the reason when
#                                   # the desktop cannot run on this machine at all
#   session_run OUT CMD...          # CMD as an X11 client of the desktop, output in OUT; sets STARTED_PID
#   session_run_wayland OUT CMD...  # the same as a Wayland client, where the desktop has one
#   session_shot FILE.png           # the whole screen as the compositor shows it
#   session_pointer move X Y | click B | down B | up B | drag X0 Y0 X1 Y1
#   session_key KEY                 # a keysym name, modifiers joined with + (ctrl+q)
#   session_windows                 # "id x y w h flags class title" per window, bottom to top, as the
#                                   # desktop itself lists them (flags: x11/wayland, above, focused...)
#   session_can pointer|key|windows # whether the desktop lets a test do that
#
# Everything started is stopped at exit: every process carries this session's tag in its environment,
# so that the compositor's own children (Xwayland, helpers) are found too.
SESSION_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$SESSION_DIR/../lib.sh"

SESSION_W=1920
SESSION_H=1080
SESSION_TAG=$(head -c 8 /dev/urandom | od -An -tx1 | tr -d ' \n')
SESSION_PY=/usr/bin/python3  # the system's, which has Pillow and dbus
SESSION_NOBODY=65534
# The directory holds the compositors' sockets: kept short, and reachable by the user they run as.
chmod 755 "$DESKTOP_WORK"
W=$DESKTOP_WORK
mkdir -p "$W/logs" "$W/home" "$W/run"
chmod 700 "$W/run"

skip() {
    echo "SKIP: $*" >&2
    exit 77
}

# Ends every process of this session: those with its tag and their descendants, TERM and then KILL.
stop_session() {
    local targets left
    targets=$(session_processes)
    [[ -n $targets ]] || return 0
    kill -TERM $targets 2>/dev/null || true
    for _ in $(seq 50); do
        left=$(session_processes)
        [[ -z $left ]] && break
        sleep 0.1
    done
    [[ -z $left ]] || kill -KILL $left 2>/dev/null || true
}

# The live processes that carry the tag, with their descendants (not this shell or its parents).
session_processes() {
    local table tagged
    table=$( { cat /proc/[0-9]*/stat 2>/dev/null || true; } | sed -E 's/^([0-9]+) .*\) (.) ([0-9]+) .*/\1 \3 \2/')
    tagged=$( { grep -lzx "SESSION_TAG=$SESSION_TAG" /proc/[0-9]*/environ 2>/dev/null || true; } | cut -d/ -f3)
    awk -v self=$$ -v bashpid=$BASHPID 'NR == FNR { par[$1] = $2; state[$1] = $3; next } { have[$1] = 1 }
        END { do { n = 0; for (p in par) if (!(p in have) && (par[p] in have)) { have[p] = 1; n++ } } while (n)
              for (p in have) if (p != self && p != bashpid && state[p] != "Z" && (p in par)) print p }' \
        <(echo "$table") <(echo "$tagged")
}
trap 'stop_session; stop_desktop' EXIT

# user_prefix: sets AS_USER to the command words that run a command as the user the desktop runs
# as, with the desktop's environment as it stands now. as_user CMD... runs CMD so.
user_prefix() {
    if [[ $SESSION_USER == self ]]; then
        AS_USER=(env SESSION_TAG="$SESSION_TAG" HOME="$W/home")
        return
    fi
    AS_USER=(setpriv --reuid=$SESSION_NOBODY --regid=$SESSION_NOBODY --clear-groups env -i PATH=/usr/local/bin:/usr/bin:/bin
        HOME="$W/home" LANG="${LANG:-C.UTF-8}" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR"
        DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" SESSION_TAG="$SESSION_TAG")
    # set only once known: sway takes an empty SWAYSOCK or WAYLAND_DISPLAY for a name
    local v
    for v in WAYLAND_DISPLAY DISPLAY SWAYSOCK; do
        [[ -z ${!v-} ]] || AS_USER+=("$v=${!v}")
    done
}
as_user() {
    user_prefix
    "${AS_USER[@]}" "$@"
}

# spawn ROLE CMD...: a process of the desktop itself, in the background, output in logs/ROLE.log.
spawn() {
    local role=$1
    shift
    SESSION_TAG=$SESSION_TAG setsid "$@" </dev/null >"$W/logs/$role.log" 2>&1 &
    eval "SESSION_PID_${role//-/_}=$!"
}

# Waits for CMD to succeed (every 0.1 s, up to SECONDS); fails with the logs when it does not.
session_wait() {
    local seconds=$1 what=$2
    shift 2
    wait_until "$seconds" "$@" >/dev/null 2>&1 && return 0
    tail -n 20 "$W"/logs/*.log >&2 || true
    fail "$SESSION_NAME: no $what within $seconds s"
}

# The X display whose lock file process PID wrote (compositors create Xwayland's socket themselves).
x_display_of() {
    local f
    for f in /tmp/.X*-lock; do
        [[ -f $f && $(tr -dc 0-9 <"$f") == "$1" ]] || continue
        f=${f#/tmp/.X}
        echo ":${f%-lock}"
        return 0
    done
    return 1
}

xwin() { as_user "$SESSION_PY" "$SESSION_DIR/tools/xwin.py" "$@"; }

need_commands() {
    local c
    for c; do
        command -v "$c" >/dev/null 2>&1 || [[ -x $c ]] ||
            skip "$SESSION_NAME cannot run here: '$c' is not installed (scripts/install-deps.sh installs it)"
    done
}

start_session() {
    SESSION_NAME=$1
    local background=$2
    case $SESSION_NAME in
        x11 | x11-picom) source "$SESSION_DIR/x11.sh" ;;
        gnome | kde | sway | weston) source "$SESSION_DIR/$SESSION_NAME.sh" ;;
        *) fail "unknown desktop '$SESSION_NAME'" ;;
    esac
    need_commands "$SESSION_PY" dbus-daemon xdotool xwininfo "${SESSION_NEEDS[@]}"
    "$SESSION_PY" -c 'import PIL' 2>/dev/null || skip "$SESSION_NAME: python3-pil is not installed"
    SESSION_USER=self
    if [[ $SESSION_RUNS_AS == nobody && $(id -u) == 0 ]]; then
        SESSION_USER=nobody
        chown -R $SESSION_NOBODY:$SESSION_NOBODY "$W/home" "$W/run"
        setpriv --reuid=$SESSION_NOBODY --regid=$SESSION_NOBODY --clear-groups test -w "$W/run" ||
            skip "$SESSION_NAME refuses to run as root, and user nobody cannot reach $W"
    fi
    export XDG_RUNTIME_DIR=$W/run HOME=$W/home DBUS_SESSION_BUS_ADDRESS=unix:path=$W/run/bus
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM SWAYSOCK XAUTHORITY
    user_prefix
    spawn user-bus "${AS_USER[@]}" dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS"
    session_wait 10 "D-Bus bus" test -S "$W/run/bus"
    local t0=$SECONDS
    be_start "$background"
    if [[ $SESSION_USER == nobody ]]; then
        # Xwayland lets in only the compositor's user; the test's own X tools run as this one
        as_user xhost "+si:localuser:$(id -un)" >/dev/null || fail "$SESSION_NAME: xhost could not open the display"
    fi
    note "$SESSION_NAME started in $((SECONDS - t0)) s: DISPLAY=$DISPLAY${WAYLAND_DISPLAY:+ WAYLAND_DISPLAY=$WAYLAND_DISPLAY}"
}

# Runs CMD as an X11 client: no WAYLAND_DISPLAY, so toolkits take X11, as they would for this program.
session_run() {
    local out=$1
    shift
    if [[ $SESSION_USER == self ]]; then
        env -u WAYLAND_DISPLAY -u SWAYSOCK SESSION_TAG="$SESSION_TAG" HOME="$W/home" XDG_SESSION_TYPE=x11 \
            "$@" >"$out" 2>"$out.err" &
    else
        setpriv --reuid=$SESSION_NOBODY --regid=$SESSION_NOBODY --clear-groups env -i PATH="$PATH" HOME="$W/home" \
            LANG="${LANG:-C.UTF-8}" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" DISPLAY="$DISPLAY" \
            DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" XDG_SESSION_TYPE=x11 SESSION_TAG="$SESSION_TAG" \
            "$@" >"$out" 2>"$out.err" &
    fi
    STARTED_PID=$!
    DESKTOP_PIDS+=("$STARTED_PID")
}

# Runs CMD with WAYLAND_DISPLAY set as well (a Wayland client, or a program a user starts from a
# Wayland session); extra VAR=VALUE words may come first.
session_run_wayland() {
    local out=$1
    shift
    [[ -n ${WAYLAND_DISPLAY-} ]] || fail "$SESSION_NAME has no Wayland display"
    if [[ $SESSION_USER == self ]]; then
        env SESSION_TAG="$SESSION_TAG" HOME="$W/home" "$@" >"$out" 2>"$out.err" &
    else
        setpriv --reuid=$SESSION_NOBODY --regid=$SESSION_NOBODY --clear-groups env -i PATH="$PATH" HOME="$W/home" \
            LANG="${LANG:-C.UTF-8}" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" DISPLAY="$DISPLAY" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
            DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" SESSION_TAG="$SESSION_TAG" \
            "$@" >"$out" 2>"$out.err" &
    fi
    STARTED_PID=$!
    DESKTOP_PIDS+=("$STARTED_PID")
}

session_shot() {
    rm -f "$1"
    be_shot "$1"
    [[ -s $1 ]] || fail "$SESSION_NAME: no screenshot was written"
}

session_can() {
    case $1 in
        pointer) [[ -n $SESSION_POINTER ]] ;;
        key) [[ -n $SESSION_KEY ]] ;;
        windows) true ;;
        wayland) [[ -n ${WAYLAND_DISPLAY-} ]] ;;
    esac
}

# Pointer actions become lines "move X Y", "down B", "up B", "sleep MS" for the desktop's be_pointer.
session_pointer() {
    session_can pointer || fail "$SESSION_NAME offers no virtual pointer"
    case $1:$# in
        move:3) echo "move $2 $3" ;;
        click:2) printf 'down %s\nsleep 60\nup %s\n' "$2" "$2" ;;
        down:2 | up:2) echo "$1 $2" ;;
        drag:5)
            echo "move $2 $3"
            echo "sleep 150"
            echo "down 1"
            echo "sleep 150"
            awk -v x0="$2" -v y0="$3" -v x1="$4" -v y1="$5" 'function abs(v) { return v < 0 ? -v : v }
                BEGIN { d = abs(x1 - x0) > abs(y1 - y0) ? abs(x1 - x0) : abs(y1 - y0); n = int((d + 3) / 4)
                        if (n < 1) n = 1
                        for (i = 1; i <= n; i++) printf "move %d %d\nsleep 10\n", x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n }'
            echo "sleep 150"
            echo "up 1"
            ;;
        *) fail "session_pointer: bad arguments '$*'" ;;
    esac | be_pointer
}

session_key() {
    session_can key || fail "$SESSION_NAME offers no virtual keyboard"
    be_key "$1"
}

session_windows() { be_windows; }

# wl-input (built beside the tests) sends pointer and keys through KWin's fake input or wlroots'
# virtual pointer; its path comes from the test's arguments.
wl_input() {
    [[ -x ${WL_INPUT-} ]] || fail "$SESSION_NAME: no wl-input program (built when libwayland-dev is present)"
    as_user "$WL_INPUT" "$SESSION_W" "$SESSION_H"
}
