# A close request from the window manager reaches the program, which destroys its form and ends
# with exit code 0.
source "$(dirname "$0")/lib.sh"
probe=$1

start_desktop
start_logged "$DESKTOP_WORK/probe.out" "$probe"
pid=$STARTED_PID
win=$(wait_for_process_window "$pid" 860 501 10)

request_close "$win"
code=0
with_timeout 10 tail --pid="$pid" -f /dev/null || fail "the probe did not end after the close request"
wait "$pid" || code=$?
[[ $code == 0 ]] || fail "exit code $code after the close request"
grep -qx close "$DESKTOP_WORK/probe.out" || fail "no close request reached the probe"
