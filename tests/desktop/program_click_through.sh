# The form's white lets clicks through to another program's window beneath it; the character's body
# takes them itself, and a click there says a line. Beneath lies the probe, a blue window at 400,200
# of 1100x700 that prints the clicks it receives.
source "$(dirname "$0")/program_lib.sh"
probe=$1

start_desktop
under_out=$DESKTOP_WORK/under.out
start_logged "$under_out" "$probe" --under 400 200 1100 700
wait_for_process_window "$STARTED_PID" 1100 700 10 >/dev/null
start_program
pass_credit_box
expect_pixel 550 309 "0 0 255"

# White form points: the click reaches the probe, at the probe's own coordinates.
for point in "20 20" "850 490" "235 227" "465 455" "600 400"; do
    read -r x y <<<"$point"
    sx=$((530 + x)) sy=$((289 + y))
    xdotool mousemove "$sx" "$sy" click 1
    wait_for_line "$under_out" "^input down left $((sx - 400)) $((sy - 200)) 0$" 5
done

# Body points: the probe gets nothing. Once the balloon has hidden, a click there says a line.
clicks=$(grep -c '^input down' "$under_out")
for point in "${BODY_POINTS[@]}"; do
    read -r x y <<<"$point"
    xdotool mousemove $((530 + x)) $((289 + y)) click 1
    sleep 0.1
done
wait_until 8 balloon_hidden || fail "the balloon never hid"
click_character 1
wait_until 2 balloon_geometry >/dev/null || fail "a click on the body said no line"
sleep 0.3
(($(grep -c '^input down' "$under_out") == clicks)) || fail "a click on the body reached the window beneath"
