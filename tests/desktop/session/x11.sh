# x11: Xvfb with openbox, the desktop's colour as the root window's pixmap (as wallpaper setters leave
# it). x11-picom adds the picom compositor on its xrender backend with its defaults (no shadows,
# fading or blur); PICOM_ARGS adds options (--shadow). Input is XTEST (xdotool), the screen is read
# from the root window, which with picom holds what picom composed.
SESSION_NEEDS=(Xvfb openbox xdotool)
[[ $SESSION_NAME == x11-picom ]] && SESSION_NEEDS+=(picom)
SESSION_RUNS_AS=self
SESSION_POINTER=xdotool
SESSION_KEY=xdotool

be_start() {
    start_desktop
    xwin root "$1"
    if [[ $SESSION_NAME == x11-picom ]]; then
        start_picom ${PICOM_ARGS-}
    fi
}

# Starts picom (again, with other options, when it runs already).
start_picom() {
    if [[ -n ${SESSION_PID_picom-} ]]; then
        kill "$SESSION_PID_picom" 2>/dev/null || true
        wait "$SESSION_PID_picom" 2>/dev/null || true
        session_wait 10 "picom gone" eval '! xwin owned _NET_WM_CM_S0'
    fi
    # --config /dev/null: picom's defaults and nothing from a user's file
    spawn picom picom --backend xrender --config /dev/null "$@"
    session_wait 20 picom xwin owned _NET_WM_CM_S0
    sleep 0.3
}

be_shot() { xwin shot "$1"; }

be_pointer() {
    awk '$1 == "move" { print "mousemove --sync", $2, $3 } $1 == "down" { print "mousedown", $2 }
         $1 == "up" { print "mouseup", $2 } $1 == "sleep" { printf "sleep %.3f\n", $2 / 1000 }' | xdotool -
}

be_key() { xdotool key --delay 50 "$1"; }

be_windows() { xwin windows; }
