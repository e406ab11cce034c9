# gnome: gnome-shell 43 (mutter) as a headless Wayland compositor with Xwayland on a virtual monitor.
# Without systemd-logind, the shell runs (as root) in a private mount namespace whose /run/systemd is
# an empty tmpfs, so that mutter uses its stand-in for logind; a second private bus stands in for the
# system bus. --unsafe-mode opens org.gnome.Shell.Eval and the Screenshot interface to this test.
# Pointer and keys go through Clutter virtual devices inside the shell: XTEST would reach X clients
# only, never mutter, which is what decides where a real click goes.
SESSION_NEEDS=(gnome-shell Xwayland gdbus unshare)
SESSION_RUNS_AS=self
SESSION_POINTER=clutter
SESSION_KEY=clutter

# Runs JS in the shell and prints its JSON result; fails if it threw.
eval_js() {
    local out
    out=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1" 2>&1) || { echo "gnome-shell: $out" >&2; return 1; }
    case $out in
        "(true, '"*) out=${out#"(true, '"}; echo "${out%"')"}" ;;
        *) echo "gnome-shell: $out" >&2; return 1 ;;
    esac
}
shell_env() { eval_js "imports.gi.GLib.getenv('$1') || ''" | tr -d '"'; }
has_display() { [[ -n $(shell_env DISPLAY) ]]; }

# One virtual pointer and keyboard, kept in the shell across calls.
CLUTTER_DEVICES='const C = imports.gi.Clutter, t = imports.gi.GLib.get_monotonic_time();
  if (!globalThis.testDevices) { const s = C.get_default_backend().get_default_seat();
    globalThis.testDevices = [s.create_virtual_device(C.InputDeviceType.POINTER_DEVICE),
                              s.create_virtual_device(C.InputDeviceType.KEYBOARD_DEVICE)]; }
  const [p, k] = globalThis.testDevices;'

be_start() {
    # settings from a key file written before the shell starts: no dconf service is needed
    export GSETTINGS_BACKEND=keyfile
    mkdir -p "$W/home/.config/glib-2.0/settings"
    cat >"$W/home/.config/glib-2.0/settings/keyfile" <<KEYS
[org/gnome/desktop/interface]
enable-animations=false
[org/gnome/desktop/session]
idle-delay=uint32 0
[org/gnome/desktop/screensaver]
lock-enabled=false
[org/gnome/desktop/background]
picture-uri=''
picture-uri-dark=''
picture-options='none'
primary-color='$1'
color-shading-type='solid'
KEYS
    spawn system-bus dbus-daemon --session --nofork --address="unix:path=$W/run/system-bus"
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$W/run/system-bus
    session_wait 10 "stand-in system bus" test -S "$W/run/system-bus"
    local shell=(gnome-shell --headless --wayland --wayland-display=wayland-0 --virtual-monitor "${SESSION_W}x$SESSION_H"
        --unsafe-mode)
    if [[ $(id -u) == 0 ]]; then
        unshare --mount --propagation private true 2>/dev/null ||
            skip "gnome cannot run here: no private mount namespace for mutter's stand-in for logind"
        spawn gnome-shell unshare --mount --propagation private sh -c \
            '[ ! -d /run/systemd ] || mount -t tmpfs none /run/systemd || exit 1; exec "$@"' sh "${shell[@]}"
    else
        spawn gnome-shell "${shell[@]}"
    fi
    export WAYLAND_DISPLAY=wayland-0
    session_wait 60 gnome-shell eval_js 'if (Main.layoutManager._startingUp) throw new Error("starting"); 1'
    # the shell starts in the overview, and as root it shows a banner about the privileged user
    eval_js 'Main.overview.hide(); Main.messageTray.getSources().forEach(s => s.destroy()); 1' >/dev/null
    session_wait 10 "closed overview" eval_js 'if (Main.overview.visible) throw new Error("shown"); 1'
    # mutter sets DISPLAY and XAUTHORITY in its own environment once Xwayland's socket is ready
    session_wait 30 Xwayland has_display
    export DISPLAY XAUTHORITY
    DISPLAY=$(shell_env DISPLAY)
    XAUTHORITY=$(shell_env XAUTHORITY)
    session_wait 30 "X11 window manager" xwin owned WM_S0
    eval_js "$CLUTTER_DEVICES 1" >/dev/null  # events right after a device appears may be lost
    sleep 0.2
}

be_shot() {
    gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
        --method org.gnome.Shell.Screenshot.Screenshot false false "$1" >/dev/null
}

be_pointer() {
    local c a b
    while read -r c a b; do
        case $c in
            move) eval_js "$CLUTTER_DEVICES p.notify_absolute_motion(t, $a, $b); 1" ;;
            down) eval_js "$CLUTTER_DEVICES p.notify_button(t, $a, C.ButtonState.PRESSED); 1" ;;
            up) eval_js "$CLUTTER_DEVICES p.notify_button(t, $a, C.ButtonState.RELEASED); 1" ;;
            sleep) sleep "$(awk -v ms="$a" 'BEGIN { print ms / 1000 }')" ;;
        esac >/dev/null
    done
}

be_key() {
    local k keys=
    for k in ${1//+/ }; do
        case $k in ctrl | control) k=Control_L ;; shift) k=Shift_L ;; alt) k=Alt_L ;; super) k=Super_L ;; esac
        [[ $k =~ ^[A-Za-z0-9_]+$ ]] || fail "bad key name '$k'"
        keys+="C.KEY_$k, "
    done
    eval_js "$CLUTTER_DEVICES const keys = [$keys];
        if (keys.includes(undefined)) throw new Error('unknown key name in $1');
        keys.forEach(v => k.notify_keyval(t, v, C.KeyState.PRESSED)); 1" >/dev/null
    sleep 0.05
    eval_js "$CLUTTER_DEVICES [$keys].reverse().forEach(v => k.notify_keyval(t, v, C.KeyState.RELEASED)); 1" >/dev/null
}

be_windows() {
    eval_js "const G = imports.gi.GLib, M = imports.gi.Meta, d = global.display, f = d.get_focus_window();
      const rows = d.sort_windows_by_stacking(d.list_all_windows()).map(w => {
        const r = w.frame_rect_to_client_rect(w.get_frame_rect()), x11 = w.get_client_type() === M.WindowClientType.X11;
        const type = Object.keys(M.WindowType).find(n => M.WindowType[n] === w.get_window_type()).toLowerCase();
        const flags = [x11 ? 'x11' : 'wayland'];
        if (w.is_override_redirect()) flags.push('override');
        if (w.is_above()) flags.push('above');
        if (w.minimized) flags.push('hidden');
        if (type !== 'normal' && type !== 'override_other') flags.push(type);
        if (w === f) flags.push('focused');
        return [x11 ? w.get_description().split(' ')[0] : '-', r.x, r.y, r.width, r.height, flags.join(','),
                w.get_wm_class() || '', w.get_title() || ''].join(String.fromCharCode(9)); });
      G.file_set_contents('$W/run/windows.txt', rows.map(r => r + String.fromCharCode(10)).join('')); rows.length" >/dev/null
    cat "$W/run/windows.txt"
}
