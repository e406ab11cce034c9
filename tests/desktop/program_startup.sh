# Start-up of the program: the credit box comes first, alone; once Return closes it the form maps
# centred, frameless, top-most and without a taskbar entry, showing only the character: the form's
# white shows the desktop beneath, the character's body does not. The first line's balloon follows,
# see-through over the desktop alone.
source "$(dirname "$0")/program_lib.sh"

start_desktop
root=$(pixel_at 5 5)
start_program
box=$(wait_for_window "信息：" 10)
[[ $(xdotool getwindowname "$box") == "信息：" ]] || fail "the box is titled '$(xdotool getwindowname "$box")'"
[[ $(xdotool getwindowpid "$box") == "$PROGRAM_PID" ]] || fail "the box is not the program's"
sleep 0.5
for id in $(xdotool search --onlyvisible --pid "$PROGRAM_PID"); do
    [[ $id == "$box" ]] || fail "window $(window_geometry "$id") shows while the credit box is up"
done

xdotool key Return
FORM=$(wait_for_process_window "$PROGRAM_PID" "$FORM_W" "$FORM_H" 10)
wait_until 5 eval '! window_viewable "$box" 2>/dev/null' || fail "the credit box is still up"
[[ $(window_geometry "$FORM") == "530 289 860 501" ]] || fail "form at '$(window_geometry "$FORM")'"
extents=$(xprop -id "$FORM" _NET_FRAME_EXTENTS)
[[ $extents == *"= 0, 0, 0, 0" ]] || fail "the form has a frame: $extents"
state=$(net_wm_state "$FORM")
for atom in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_ABOVE; do
    [[ $state == *"$atom"* ]] || fail "$atom missing from '$state'"
done
wait_until 5 find_balloon >/dev/null || fail "no balloon window after start-up"
BALLOON=$(find_balloon)
wait_until 2 balloon_geometry >/dev/null || fail "the first line did not show"

# The first balloon's fill is see-through over the black desktop, which is what lies beneath it once
# the credit box has gone: above its tail no pixel is lighter than the fill over black.
count_light_pixels() {
    local before after pixels
    before=$(balloon_geometry) || return 1
    read -r bx by bw _ <<<"$before"
    pixels=$(screen_pixels "$bx" "$by" "$bw" $((289 + TIP_DY - 6 - by)))
    after=$(balloon_geometry) || return 1
    [[ $before == "$after" ]] || return 1
    light=$(awk '$3 > 235 && $5 > 200 { n++ } END { print n + 0 }' <<<"$pixels")
}
wait_until 2 count_light_pixels || fail "the first balloon did not keep still"
((light == 0)) || fail "$light pixels of the first balloon show the closed credit box through its fill"

# Form points: white all around the character and in the corners of its picture, then its body.
for point in "20 20" "850 490" "430 100" "600 400" "235 227" "465 455"; do
    read -r x y <<<"$point"
    expect_pixel $((530 + x)) $((289 + y)) "$root"
done
for point in "${BODY_POINTS[@]}"; do
    read -r x y <<<"$point"
    got=$(pixel_at $((530 + x)) $((289 + y)))
    [[ $got != "$root" && $got != "255 255 255" ]] || fail "the character's body at form $x,$y shows '$got'"
done
