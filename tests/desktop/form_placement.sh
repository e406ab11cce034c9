# The form maps centred on the 1920x1080 screen, at 530,289, without a frame, top-most and without
# a taskbar or pager entry, and no compositor shadow is asked for on the window manager's frame.
source "$(dirname "$0")/lib.sh"
probe=$1

start_desktop
start_logged "$DESKTOP_WORK/probe.out" "$probe"
win=$(wait_for_process_window "$STARTED_PID" 860 501 10)

geometry=$(window_geometry "$win")
[[ $geometry == "530 289 860 501" ]] || fail "form at '$geometry', expected '530 289 860 501'"
extents=$(xprop -id "$win" _NET_FRAME_EXTENTS)
[[ $extents == *"= 0, 0, 0, 0" ]] || fail "the form has a frame: $extents"

# A compositor reads its shadow property from the top-level window it paints, openbox's frame.
frame=$(frame_of "$win")
[[ $frame != "$win" ]] || fail "openbox did not reparent the form"
shadow=$(xprop -id "$frame" _COMPTON_SHADOW)
[[ $shadow == *"= 0" ]] || fail "the frame's shadow property: $shadow"

state=$(net_wm_state "$win")
for atom in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER _NET_WM_STATE_ABOVE; do
    [[ $state == *"$atom"* ]] || fail "$atom missing from '$state'"
done
grep -qx "shown 530 289" "$DESKTOP_WORK/probe.out" || fail "the probe did not place the form at 530,289"

# Top-most can be turned off and on again while the form is mapped, and it stays where it is.
toggle_top_most() {
    sleep 0.6  # two clicks within the double-click time would make a double click
    xdotool mousemove 960 539 click 3
    wait_for_line "$DESKTOP_WORK/probe.out" "^top_most $1$" 5
    wait_until 5 eval '[[ $(net_wm_state "$win") '"$2"' *_NET_WM_STATE_ABOVE* ]]' ||
        fail "ABOVE after top_most $1: $(net_wm_state "$win")"
    [[ $(net_wm_state "$win") == *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "SKIP_TASKBAR lost: $(net_wm_state "$win")"
    window_viewable "$win" || fail "the form is not mapped after top_most $1"
    [[ $(window_geometry "$win") == "530 289 860 501" ]] || fail "the form moved: $(window_geometry "$win")"
}
toggle_top_most 0 '!='
toggle_top_most 1 '=='

# Hidden and shown again, the form still has no taskbar entry (a hide drops _NET_WM_STATE). The
# double click's first press turns top-most off; a later press turns it on while mapped.
sleep 0.6
xdotool click --repeat 2 --delay 80 3
wait_for_line "$DESKTOP_WORK/probe.out" '^reshown$' 5
wait_until 5 window_viewable "$win" || fail "the form did not map again"
state=$(net_wm_state "$win")
[[ $state == *_NET_WM_STATE_SKIP_TASKBAR*_NET_WM_STATE_SKIP_PAGER* && $state != *ABOVE* ]] ||
    fail "state after hide and show: $state"
[[ $(window_geometry "$win") == "530 289 860 501" ]] || fail "the form moved: $(window_geometry "$win")"
toggle_top_most 1 '=='
