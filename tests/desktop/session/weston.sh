# weston 10: the reference compositor on its headless backend (pixman) with Xwayland and the desktop
# shell. It refuses nothing as root, but runs as nobody like sway so that both see the same world.
# Headless weston offers no protocol for a virtual pointer or keyboard, so a test cannot click or
# drag as a user would; XTEST reaches the X server only, which is not where weston picks a surface.
SESSION_NEEDS=(xhost weston Xwayland weston-screenshooter)
SESSION_RUNS_AS=nobody
SESSION_POINTER=
SESSION_KEY=

be_start() {
    printf '[core]\nxwayland=true\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\nbackground-color=0xff%s\n' \
        "${1#\#}" >"$W/weston.ini"
    chmod 644 "$W/weston.ini"
    # --debug opens weston_screenshooter, which weston-screenshooter uses
    user_prefix
    spawn weston "${AS_USER[@]}" weston --backend=headless-backend.so --use-pixman --width=$SESSION_W --height=$SESSION_H \
        --socket=wayland-0 --xwayland --debug --config="$W/weston.ini"
    export WAYLAND_DISPLAY=wayland-0 DISPLAY
    session_wait 30 "weston socket" test -S "$XDG_RUNTIME_DIR/wayland-0"
    session_wait 30 "Xwayland socket" weston_display
    DISPLAY=$(weston_display)
    session_wait 30 "desktop shell" grep -q "launching '.*weston-desktop-shell'" "$W/logs/weston.log"
    sleep 1  # the shell draws the background once it has connected
}

# weston's pid is that of setpriv, which exec'd it
weston_display() { x_display_of "$SESSION_PID_weston"; }

be_shot() {
    local dir
    dir=$(mktemp -d "$W/run/shot.XXXXXX")
    [[ $SESSION_USER == self ]] || chown $SESSION_NOBODY "$dir"
    (cd "$dir" && as_user weston-screenshooter >/dev/null) && mv "$dir"/wayland-screenshot-*.png "$1"
    rm -rf "$dir"
}

be_pointer() { fail "weston offers no virtual pointer"; }
be_key() { fail "weston offers no virtual keyboard"; }

# weston lists no windows to clients: this is the X server's stacking, X11 windows only, and its
# positions, which are where weston shows a window only when weston took the program's position.
be_windows() { xwin windows; }
