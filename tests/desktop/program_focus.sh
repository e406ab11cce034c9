# Window managers that hit-test the whole form rather than its clickable pixels offer it the focus
# for a click that went through its white to the window beneath. The form declines an offer made
# while the pointer rests on white and takes one made while it rests on the character.
source "$(dirname "$0")/program_lib.sh"
probe=$1

start_desktop
start_logged "$DESKTOP_WORK/under.out" "$probe" --under 400 200 1100 700
under=$(wait_for_process_window "$STARTED_PID" 1100 700 10)
start_program
pass_credit_box
read -r fx fy _ _ <<<"$(window_geometry "$FORM")"

xdotool windowfocus --sync "$under"
for point in "20 20" "850 490" "600 400"; do
    read -r x y <<<"$point"
    xdotool mousemove $((fx + x)) $((fy + y))
    "$probe" --take-focus "$FORM" || fail "could not offer the focus"
    sleep 0.3
    [[ $(xdotool getwindowfocus) == "$under" ]] || fail "an offer over white at $x,$y took the focus"
done

read -r x y <<<"${BODY_POINTS[0]}"
xdotool mousemove $((fx + x)) $((fy + y))
"$probe" --take-focus "$FORM" || fail "could not offer the focus"
wait_until 3 test "$(xdotool getwindowfocus)" = "$FORM" || fail "an offer over the character left the focus"
