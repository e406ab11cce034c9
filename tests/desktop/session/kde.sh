# kde: KWin 5.27 (kwin_wayland --virtual) with Xwayland, without Plasma, Breeze title bars.
# /usr/bin/kwin_wayland carries a file capability that a container may not grant (exec fails with
# EPERM), so a plain copy runs. The two environment switches open ScreenShot2 and fake input to this
# test. KWin draws no wallpaper: the background is a full-screen X11 window of the desktop type.
SESSION_NEEDS=(kwin_wayland Xwayland gdbus xmodmap)
SESSION_RUNS_AS=self
SESSION_POINTER=wl-input
SESSION_KEY=wl-input

be_start() {
    mkdir -p "$W/bin" "$W/home/.config"
    cp /usr/bin/kwin_wayland "$W/bin/kwin_wayland"  # the copy has no file capability
    printf '[KDE]\nAnimationDurationFactor=0\n' >"$W/home/.config/kdeglobals"
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 spawn kwin "$W/bin/kwin_wayland" \
        --virtual --xwayland --width $SESSION_W --height $SESSION_H --socket wayland-0 --no-lockscreen \
        --no-global-shortcuts --no-kactivities
    export WAYLAND_DISPLAY=wayland-0 DISPLAY
    session_wait 60 "KWin on the bus" gdbus introspect --session --dest org.kde.KWin --object-path /KWin
    session_wait 30 Xwayland x_display_of "$SESSION_PID_kwin"
    DISPLAY=$(x_display_of "$SESSION_PID_kwin")
    session_wait 30 "X11 window manager" xwin owned WM_S0
    spawn background "$SESSION_PY" "$SESSION_DIR/tools/xwin.py" desktop "$1"
    session_wait 10 "background window" eval 'xwin windows | grep -q "x11,desktop"'
}

be_shot() { "$SESSION_PY" "$SESSION_DIR/tools/kwin-shot.py" "$1"; }

be_pointer() { wl_input; }

# Fake input takes evdev key codes: the X keycode of the keysym in Xwayland's keymap, less 8.
be_key() {
    local k code codes=() map
    map=$(xmodmap -pke)
    for k in ${1//+/ }; do
        case $k in ctrl | control) k=Control_L ;; shift) k=Shift_L ;; alt) k=Alt_L ;; super) k=Super_L ;; esac
        code=$(awk -v k="$k" '{ for (i = 4; i <= NF; i++) if ($i == k) { print $2 - 8; exit } }' <<<"$map")
        [[ -n $code ]] || fail "unknown key name '$k'"
        codes+=("$code")
    done
    {
        for code in "${codes[@]}"; do echo "key $code 1"; done
        echo "sleep 50"
        for ((k = ${#codes[@]} - 1; k >= 0; k--)); do echo "key ${codes[k]} 0"; done
    } | wl_input
}

# Runs a KWin script that prints one line per managed window to KWin's log, bottom to top.
be_windows() {
    local name=windows-$$-$RANDOM from
    cat >"$W/run/windows.js" <<JS
var flagNames = {keepAbove: 'above', keepBelow: 'below', minimized: 'hidden', desktopWindow: 'desktop', dock: 'dock',
                 dialog: 'dialog', tooltip: 'tooltip', popupMenu: 'popup_menu', utility: 'utility', active: 'focused'};
var all = workspace.clientList(), list = [];
for (var i = 0; i < all.length; ++i) list.push(all[i]);
list.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
for (var i = 0; i < list.length; ++i) {
  var w = list[i], g = w.clientGeometry || w.frameGeometry, x11 = w.windowId > 0;
  var flags = [x11 ? 'x11' : 'wayland'];
  for (var p in flagNames) if (w[p]) flags.push(flagNames[p]);
  print('$name\t' + [x11 ? '0x' + w.windowId.toString(16) : '-', g.x, g.y, g.width, g.height, flags.join(','),
                     w.resourceClass, w.caption].join('\t'));
}
print('$name end');
JS
    from=$(wc -l <"$W/logs/kwin.log")
    gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.loadScript "$W/run/windows.js" "$name" >/dev/null
    gdbus call --session --dest org.kde.KWin --object-path /Scripting --method org.kde.kwin.Scripting.start >/dev/null
    wait_until 5 grep -q "^js: $name end" "$W/logs/kwin.log" || fail "KWin did not run the window-list script"
    gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.unloadScript "$name" >/dev/null
    tail -n +$((from + 1)) "$W/logs/kwin.log" | grep "^js: $name	" | cut -f2-
}
