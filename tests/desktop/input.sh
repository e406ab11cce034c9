# Buttons, wheel and keys reach the program in window coordinates with the key mask (1 Ctrl, 2 Shift,
# 4 Alt); a key with Alt held, or F10, is a system key; the pointer leaving the window is a leave.
source "$(dirname "$0")/lib.sh"
probe=$1

start_desktop
out=$DESKTOP_WORK/probe.out
start_logged "$out" "$probe"
win=$(wait_for_process_window "$STARTED_PID" 860 501 10)
xdotool mousemove 960 539 click 1  # gives the form the keyboard focus
sleep 0.6

# xdotool arguments, then the lines expected (moves left out), separated by "|". A modifier key is a
# key press of its own, already with its bit in the mask.
cases=(
    "mousemove 1000 560 click 2|input down middle 470 271 0|input up middle 470 271 0"
    "click 4|input wheel none 470 271 0"
    "click 5|input wheel none 470 271 0"
    "keydown ctrl click 3 keyup ctrl|input key none 0 0 1|input down right 470 271 1|input up right 470 271 1"
    "key a|input key none 0 0 0"
    "key shift+a|input key none 0 0 2|input key none 0 0 2"
    "key ctrl+shift+b|input key none 0 0 1|input key none 0 0 3|input key none 0 0 3"
    "key alt+x|input syskey none 0 0 4|input syskey none 0 0 4"
    "key F10|input syskey none 0 0 0"
    "mousemove 5 5|input leave none 0 0 0"
)
for c in "${cases[@]}"; do
    IFS='|' read -ra parts <<<"$c"
    m=$(wc -l <"$out")
    # shellcheck disable=SC2086
    xdotool ${parts[0]}
    sleep 0.6
    expected=$(printf '%s\n' "${parts[@]:1}")
    got=$(tail -n +$((m + 1)) "$out" | grep -v '^input move' | grep -v '^top_most')
    [[ $got == "$expected" ]] || fail "after 'xdotool ${parts[0]}': got
$got
expected
$expected"
done
