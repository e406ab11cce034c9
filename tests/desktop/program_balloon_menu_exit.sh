# A click on the character says a line in a balloon whose tail points at form + (350, 292), its fill
# drawn see-through over the black desktop. A right click opens the menu there: a link the pointer
# rests on is underlined until the pointer leaves the balloon; the forum link runs xdg-open with the
# forum's address and the program runs on; the exit link ends it with code 0.
source "$(dirname "$0")/program_lib.sh"

start_desktop
start_program
pass_credit_box
tip_x=$((530 + TIP_DX)) tip_y=$((289 + TIP_DY))

wait_until 8 balloon_hidden || fail "the first line never hid"
click_character 1
expect_balloon_tip "$tip_x" "$tip_y"

# Clicks a link of the menu until CHECK holds; a line said by itself may replace the menu first.
click_menu_link() {
    local link=$1 x y
    shift
    for _ in 1 2 3; do
        open_menu
        tail_at "$tip_x" "$tip_y" || fail "the menu's tip is not at $tip_x,$tip_y: tail end '$(balloon_tail_end || true)'"
        read -r x y <<<"${!link}"
        menu_unchanged || continue
        xdotool mousemove "$x" "$y" click 1
        wait_until 3 "$@" && return 0
    done
    fail "clicks on the menu's $link did not work"
}

program_ended() { ! kill -0 "$PROGRAM_PID" 2>/dev/null; }

# Blue pixels of the balloon: its links' text, and the underline of a hovered one.
blue_count() {
    local geometry
    geometry=$(balloon_geometry) || return 1
    screen_pixels $geometry | awk '$5 >= 150 && $5 - $3 >= 60 && $5 - $4 >= 60 { n++ } END { print n + 0 }'
}

checked=0
for _ in 1 2 3; do
    open_menu
    plain=$(blue_count) || continue
    read -r x y <<<"$FORUM_LINK"
    xdotool mousemove $((x + 10)) "$y"
    sleep 0.4
    hovered=$(blue_count) || continue
    xdotool mousemove 5 5
    sleep 0.4
    left=$(blue_count) || continue
    menu_unchanged || continue
    ((hovered > plain)) || fail "the hovered forum link is not underlined: $plain blue pixels, then $hovered"
    ((left == plain)) || fail "the forum link stays underlined after the pointer left: $plain blue pixels, then $left"
    checked=1
    break
done
((checked)) || fail "the menu never kept still for the hover"

click_menu_link FORUM_LINK test -s "$OPENED"
[[ $(cat "$OPENED") == "https://forum.example.org/lumiq" ]] || fail "xdg-open got: $(cat "$OPENED")"
wait_until 2 eval '! menu_unchanged' || fail "the menu still shows after a click on its forum link"
sleep 0.5
program_ended && fail "the program ended after the forum link"
window_viewable "$FORM" || fail "the form hid after the forum link"

click_menu_link EXIT_LINK program_ended
code=0
wait "$PROGRAM_PID" || code=$?
[[ $code == 0 ]] || fail "exit code $code after the exit link"
