# With --credit the probe shows its message box before the form: the box is found by its title, the
# form is not mapped while it is up, timers keep firing under it, and Return closes it, after which
# the form maps.
source "$(dirname "$0")/lib.sh"
probe=$1

start_desktop
out=$DESKTOP_WORK/probe.out
start_logged "$out" "$probe" --credit
pid=$STARTED_PID
box=$(wait_for_window "信息：" 10)
read -r _ _ w h <<<"$(window_geometry "$box")"
((w > 0 && h > 0)) || fail "the box has no size"

wait_for_line "$out" '^tick$' 5
sleep 1
no_process_window "$pid" 860 501 || fail "the form is mapped while the box is up"
grep -q '^shown' "$out" && fail "the form was shown before the box closed"
(($(grep -c '^tick$' "$out") >= 5)) || fail "timers did not keep firing under the box"

xdotool key Return
win=$(wait_for_process_window "$pid" 860 501 10)
window_viewable "$win" || fail "the form did not map after the box closed"
wait_for_line "$out" '^box 1$' 5
! window_viewable "$box" 2>/dev/null || fail "the box is still up"
