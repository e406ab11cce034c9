# Helpers for the desktop tests of the program itself, desktop-companion with the demo character
# beside it. The scripts get the probe's path as $1 and the program's as $2:
#
#   source "$(dirname "$0")/program_lib.sh"
#   start_program                    # starts $PROGRAM; sets PROGRAM_PID; xdg-open on PATH records into
#                                    # $OPENED (one argument a line)
#   pass_credit_box                  # waits for the credit box, closes it with Return, waits for the
#                                    # form; sets FORM and BALLOON
#   click_character BUTTON           # a click on the middle of the character, wherever the form is
#   balloon_geometry                 # "X Y W H" of the balloon while it shows, else false
#   expect_balloon_tip X Y           # the balloon shows with the tip of its tail at X Y
#   open_menu                        # right click on the character until the menu shows; sets
#                                    # FORUM_LINK and EXIT_LINK ("X Y" on screen)
#
# The character changes pictures and says lines by itself (a line at about every ninth second), so
# nothing here assumes the balloon keeps still between two looks unless it checked.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

PROGRAM=$2
[[ -x $PROGRAM ]] || fail "no program at '$PROGRAM'"
[[ -f $(dirname "$PROGRAM")/data/配置.ini ]] || fail "no character data beside $PROGRAM"

# The demo character's form, the point of its lines, and points on its body that no picture of it
# leaves white (form coordinates).
FORM_W=860
FORM_H=501
TIP_DX=350
TIP_DY=292
BODY_POINTS=("350 400" "325 407" "374 407" "330 392" "369 392")

OPENED=$DESKTOP_WORK/xdg-open.args

start_program() {
    mkdir -p "$DESKTOP_WORK/bin"
    printf '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done >> "%s"\n' "$OPENED" >"$DESKTOP_WORK/bin/xdg-open"
    chmod +x "$DESKTOP_WORK/bin/xdg-open"
    PATH="$DESKTOP_WORK/bin:$PATH" start_logged "$DESKTOP_WORK/program.out" "$PROGRAM"
    PROGRAM_PID=$STARTED_PID
}

# Prints the program's override-redirect window: the balloon, mapped or not.
find_balloon() {
    local id
    for id in $(xdotool search --pid "$PROGRAM_PID" 2>/dev/null || true); do
        if xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

pass_credit_box() {
    wait_for_window "信息：" 10 >/dev/null
    xdotool key Return
    FORM=$(wait_for_process_window "$PROGRAM_PID" "$FORM_W" "$FORM_H" 10)
    wait_until 5 find_balloon >/dev/null || fail "no balloon window after start-up"
    BALLOON=$(find_balloon)
}

click_character() {
    local fx fy
    read -r fx fy _ _ <<<"$(window_geometry "$FORM")"
    sleep 0.6 # two clicks within the double-click time would make a double click
    xdotool mousemove $((fx + TIP_DX)) $((fy + 400)) click "$1"
}

balloon_geometry() {
    window_viewable "$BALLOON" || return 1
    window_geometry "$BALLOON"
}

balloon_hidden() { ! window_viewable "$BALLOON"; }

# Prints "x y r g b" for every screen pixel of the rectangle X Y W H.
screen_pixels() {
    import -window root -crop "$3x$4+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
        awk -v ox="$1" -v oy="$2" -F'[,:() ]+' '!/^#/ { print $1 + ox, $2 + oy, $3, $4, $5 }'
}

# The balloon's fill 255,255,225 drawn 10 % see-through over the desktop's black.
is_fill='function fill(r, g, b) { return (r - 229.5)^2 <= 9 && (g - 229.5)^2 <= 9 && (b - 202.5)^2 <= 9 }'

# Prints "X Y" of the middle of the balloon's lowest row of fill pixels, the end of its tail; false
# when no balloon shows, or it moved or resized while the screen was read.
balloon_tail_end() {
    local before after
    before=$(balloon_geometry) || return 1
    local pixels
    pixels=$(screen_pixels $before)
    after=$(balloon_geometry) || return 1
    [[ $before == "$after" ]] || return 1
    awk "$is_fill"'
        fill($3, $4, $5) && $2 > y { y = $2; lo = $1; hi = $1 }
        fill($3, $4, $5) && $2 == y { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1 }
        END { if (y) print int((lo + hi) / 2), y; else exit 1 }' <<<"$pixels"
}

# The tail, in the fill colour, ends one to five pixels above the point, centred on it.
tail_at() {
    local end tx ty
    end=$(balloon_tail_end) || return 1
    read -r tx ty <<<"$end"
    ((tx >= $1 - 1 && tx <= $1 + 1 && ty >= $2 - 5 && ty < $2))
}

expect_balloon_tip() {
    wait_until 3 tail_at "$1" "$2" ||
        fail "no balloon with its tip at $1,$2: balloon '$(balloon_geometry || echo hidden)', tail end '$(balloon_tail_end || true)'"
}

# Prints one line "X Y WIDTH" per cluster of blue rows in the balloon (its links, top down): the
# point 3 px right of the cluster's leftmost blue pixel at mid-height, and its width.
blue_clusters() {
    local geometry
    geometry=$(balloon_geometry) || return 1
    screen_pixels $geometry | awk '
        $5 >= 150 && $5 - $3 >= 60 && $5 - $4 >= 60 { print $2, $1 }' | sort -n | awk '
        function flush() { if (n) print left + 3, int((top + bottom) / 2), right - left + 1 }
        n && $1 > bottom + 2 { flush(); n = 0 }
        !n { top = $1; left = $2; right = $2; n = 1 }
        { bottom = $1; if ($2 < left) left = $2; if ($2 > right) right = $2 }
        END { flush() }'
}

# The menu: two blue links, the forum's above and wider than the exit's.
menu_links() {
    local clusters
    clusters=$(blue_clusters) || return 1
    [[ $(wc -l <<<"$clusters") == 2 ]] || return 1
    local fx fy fw ex ey ew
    { read -r fx fy fw && read -r ex ey ew; } <<<"$clusters"
    ((fw > ew)) || return 1
    FORUM_LINK="$fx $fy"
    EXIT_LINK="$ex $ey"
    MENU_GEOMETRY=$(balloon_geometry)
}

open_menu() {
    click_character 3
    wait_until 3 menu_links || fail "no menu of two links after a right click: blue rows '$(blue_clusters || echo hidden)'"
}

# The menu still shows where it was found.
menu_unchanged() { [[ $(balloon_geometry) == "$MENU_GEOMETRY" ]]; }
