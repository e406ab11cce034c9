# Dragging the character moves the form by exactly the pointer's distance, and lines are then said
# at the form's new place. A close request from the window manager ends the program with code 0.
source "$(dirname "$0")/program_lib.sh"

start_desktop
start_program
pass_credit_box

form_at() { [[ $(window_geometry "$FORM") == "$1 $2 $FORM_W $FORM_H" ]]; }

# Drags the character by DX DY and expects the form at X Y.
drag_character() {
    local fx fy
    read -r fx fy _ _ <<<"$(window_geometry "$FORM")"
    sleep 0.6
    drag_pointer $((fx + TIP_DX)) $((fy + 400)) $((fx + TIP_DX + $1)) $((fy + 400 + $2))
    wait_until 3 form_at "$3" "$4" || fail "form at '$(window_geometry "$FORM")' after a drag by $1,$2, expected $3,$4"
}

drag_character 150 80 680 369
drag_character -400 -230 280 139

click_character 1
expect_balloon_tip $((280 + TIP_DX)) $((139 + TIP_DY))

request_close "$FORM"
with_timeout 10 tail --pid="$PROGRAM_PID" -f /dev/null || fail "the program did not end after the close request"
code=0
wait "$PROGRAM_PID" || code=$?
[[ $code == 0 ]] || fail "exit code $code after the close request"
