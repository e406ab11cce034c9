# The form's white pixels are see-through and let clicks through to the window beneath; the disc and
# the block of 254,255,255 are drawn and take the clicks. Beneath lies a second probe, a blue window
# at 400,200 of 1100x700 that prints the clicks it receives.
source "$(dirname "$0")/lib.sh"
probe=$1

start_desktop "${2:-}"
under_out=$DESKTOP_WORK/under.out
start_logged "$under_out" "$probe" --under 400 200 1100 700
wait_for_process_window "$STARTED_PID" 1100 700 10 >/dev/null
form_out=$DESKTOP_WORK/form.out
start_logged "$form_out" "$probe"
wait_for_process_window "$STARTED_PID" 860 501 10 >/dev/null
sleep 0.5

# What the screen shows: the blue window through the white, the disc, and the near-white block.
expect_pixel 550 309 "0 0 255"
expect_pixel 960 539 "200 30 60"
expect_pixel 610 369 "254 255 255"
expect_pixel 1380 780 "0 0 255"
shot=$DESKTOP_WORK/screen.png
import -window root "$shot"
[[ -s $shot ]] || fail "no screenshot"

# Form point, screen point, which window must get the click (and its point there).
cases=(
    "20 20     550 309    under 150 109"
    "430 250   960 539    form 430 250"
    "80 80     610 369    form 80 80"
    "850 490   1380 779   under 980 579"
    "330 250   860 539    form 330 250"
    "329 250   859 539    under 459 339"
)
for c in "${cases[@]}"; do
    read -r fx fy sx sy who wx wy <<<"$c"
    before_form=$(grep -c '^input down' "$form_out" || true)
    before_under=$(grep -c '^input down' "$under_out" || true)
    xdotool mousemove "$sx" "$sy" click 1
    if [[ $who == form ]]; then
        wait_for_line "$form_out" "^input down left $wx $wy 0$" 5
    else
        wait_for_line "$under_out" "^input down left $wx $wy 0$" 5
    fi
    sleep 0.2
    after_form=$(grep -c '^input down' "$form_out" || true)
    after_under=$(grep -c '^input down' "$under_out" || true)
    if [[ $who == form ]]; then
        ((after_under == before_under)) || fail "a click at form $fx,$fy also reached the window beneath"
    else
        ((after_form == before_form)) || fail "a click at form $fx,$fy reached the form"
    fi
done
