# sway 1.7: the wlroots compositor on its headless backend (pixman) with Xwayland, default config:
# normal windows are tiled. Sway refuses to run as root, so as root it and its clients run as nobody.
# Pointer input goes through wlroots' virtual pointer (wl-input), keys through wtype, screenshots
# through grim, the window list through sway's tree.
SESSION_NEEDS=(xhost sway Xwayland grim wtype swaymsg)
SESSION_RUNS_AS=nobody
SESSION_POINTER=wl-input
SESSION_KEY=wtype

be_start() {
    cat >"$W/sway.conf" <<CONF
xwayland enable
output * resolution ${SESSION_W}x${SESSION_H} position 0 0 bg $1 solid_color
default_border normal
focus_follows_mouse no
CONF
    chmod 644 "$W/sway.conf"
    user_prefix
    spawn sway "${AS_USER[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$W/sway.conf"
    local uid sock
    uid=$([[ $SESSION_USER == self ]] && id -u || echo $SESSION_NOBODY)
    session_wait 30 "sway IPC socket" eval 'compgen -G "$XDG_RUNTIME_DIR/sway-ipc.$uid.*.sock"'
    sock=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.$uid.*.sock" | head -n1)
    export SWAYSOCK=$sock WAYLAND_DISPLAY DISPLAY
    for s in "$XDG_RUNTIME_DIR"/wayland-*; do [[ -S $s ]] && WAYLAND_DISPLAY=${s##*/}; done
    local pid=${sock%.sock}
    pid=${pid##*.}
    session_wait 30 Xwayland x_display_of "$pid"
    DISPLAY=$(x_display_of "$pid")
    session_wait 30 "sway outputs" eval 'as_user swaymsg -t get_outputs | grep -q current_mode'
}

be_shot() { as_user grim - >"$1"; }

be_pointer() { wl_input; }

# wtype sends a keymap of its own first; -s 200 gives X clients time to read it before the key
be_key() {
    local k m mods=() args=(-s 200)
    for k in ${1//+/ }; do mods+=("$k"); done
    k=${mods[-1]}
    unset 'mods[-1]'
    for m in "${mods[@]}"; do args+=(-M "${m/control/ctrl}"); done
    args+=(-k "$k")
    for m in "${mods[@]}"; do args+=(-m "${m/control/ctrl}"); done
    as_user wtype "${args[@]}"
}

be_windows() { as_user swaymsg -t get_tree -r | "$SESSION_PY" "$SESSION_DIR/tools/sway-tree.py"; }
