# A left press on the disc asks to move the form. A click without movement keeps its release and
# moves nothing; a drag moves the form by exactly the pointer's distance and its release is not
# delivered; the next click behaves as a click again. With openbox the window manager moves the
# window, with --no-wm the desktop moves it itself. With --weston-wm the server names weston's
# window manager, which shows no managed window where it is placed: the form is override-redirect
# and moved by the desktop.
source "$(dirname "$0")/lib.sh"
probe=$1
mode=${2:-}

if [[ $mode == --weston-wm ]]; then
    start_desktop --no-wm
    name_window_manager "Weston WM"
else
    start_desktop "$mode"
fi
out=$DESKTOP_WORK/probe.out
start_logged "$out" "$probe"
win=$(wait_for_process_window "$STARTED_PID" 860 501 10)
override=$(xwininfo -id "$win" | awk '/Override Redirect State:/ { print $4 }')
want=no
[[ $mode == --weston-wm ]] && want=yes
[[ $override == "$want" ]] || fail "override-redirect is '$override', expected '$want'"
[[ $(window_geometry "$win") == "530 289 860 501" ]] || fail "the form maps at $(window_geometry "$win")"

# Prints the probe's lines after line $1, moves left out.
lines_after() { tail -n +$(($1 + 1)) "$out" | grep -v '^input move'; }
mark() { wc -l <"$out"; }

expect_lines() {
    local got
    got=$(lines_after "$1")
    [[ $got == "$2" ]] || fail "$3: got
$got
expected
$2"
}

# A click on the disc centre (window 430,250; screen 960,539).
m=$(mark)
xdotool mousemove 960 539 click 1
sleep 0.5
expect_lines "$m" $'input down left 430 250 0\ninput up left 430 250 0' "click on the disc"
[[ $(window_geometry "$win") == "530 289 860 501" ]] || fail "a click moved the form"

# A drag by +100,+50.
m=$(mark)
drag_pointer 960 539 1060 589
[[ $(window_geometry "$win") == "630 339 860 501" ]] || fail "form at $(window_geometry "$win") after the drag"
got=$(lines_after "$m")
[[ $(head -n1 <<<"$got") == "input down left 430 250 0" ]] || fail "the drag's press: $got"
grep -q '^input up' <<<"$got" && fail "the release that ended the move was delivered: $got"
[[ $(tail -n1 <<<"$got") == "moved 630 339" ]] || fail "the probe was not told where the form went: $got"

# A click after the drag is a click again, at the new place.
m=$(mark)
xdotool click 1
sleep 0.5
expect_lines "$m" $'input down left 430 250 0\ninput up left 430 250 0' "click after the drag"
[[ $(window_geometry "$win") == "630 339 860 501" ]] || fail "the click after the drag moved the form"

# And a drag back, up and to the left.
drag_pointer 1060 589 900 400 8
[[ $(window_geometry "$win") == "470 150 860 501" ]] || fail "form at $(window_geometry "$win") after the second drag"

# A double click on the disc: the second press comes as a double click, as Windows sends it.
m=$(mark)
sleep 0.6
xdotool click --repeat 2 --delay 80 1
sleep 0.5
expect_lines "$m" $'input down left 430 250 0\ninput up left 430 250 0\ninput dblclick left 430 250 0\ninput up left 430 250 0' \
    "double click on the disc"
[[ $(window_geometry "$win") == "470 150 860 501" ]] || fail "the double click moved the form"
