# A balloon window: shown above the top-most form without taking the keyboard focus from it, with
# no window-manager frame or taskbar entry (override-redirect), and taking clicks itself. Before it
# shows, grabbing the screen beneath gives what is there: the disc in the middle, the desktop (black)
# through the form's white, and white where the grab runs off the screen.
source "$(dirname "$0")/lib.sh"
probe=$1

start_desktop
out=$DESKTOP_WORK/probe.out
start_logged "$out" "$probe" --balloon
pid=$STARTED_PID
form=$(wait_for_process_window "$pid" 860 501 10)
xdotool mousemove 960 539 click 1
wait_until 5 test "$(xdotool getwindowfocus)" = "$form" || fail "the form did not take the focus"

sleep 0.6
xdotool click 3
wait_for_line "$out" '^balloon 860 499$' 5
grep -qx 'grab C81E3C 000000' "$out" || fail "grab beneath the balloon: $(grep '^grab' "$out")"
grep -qx 'corner 000000 FFFFFF' "$out" || fail "grab past the screen's corner: $(grep '^corner' "$out")"

balloon=$(wait_for_process_window "$pid" 200 80 5)
[[ $(window_geometry "$balloon") == "860 499 200 80" ]] || fail "balloon at $(window_geometry "$balloon")"
xwininfo -id "$balloon" | grep -q 'Override Redirect State: yes' || fail "the balloon is managed by the window manager"
sleep 0.3
expect_pixel 960 539 "255 255 225"
[[ $(xdotool getwindowfocus) == "$form" ]] || fail "the balloon took the focus"

xdotool mousemove 870 509 click 1
wait_for_line "$out" '^balloon input down left 10 10 0$' 5
wait_for_line "$out" '^balloon input up left 10 10 0$' 5
[[ $(xdotool getwindowfocus) == "$form" ]] || fail "a click on the balloon took the focus"
