# What a user sees of the companion on one desktop (x11, x11-picom, gnome, kde, sway or weston),
# started headless with a solid background:
#
#   bash session_test.sh DESKTOP PROGRAM UNDER_WINDOW [WL_INPUT]
#
#   see_through    the desktop's background shows through the form's white, the character's body
#                  does not; no frame of the character lingers where it has gone
#   centred        the form is 860x501 at the screen's centre, with no frame or title bar
#   balloon        the first line's balloon: its fill 10 % see-through over the background beneath,
#                  its shadow the soft grey of the shape blurred, never solid black
#   on_top         a window opened after the form stays beneath it, and shows through its white
#   click_x11      clicks on white reach the X11 window beneath, at its own coordinates; the form
#                  never takes the focus; clicks on the body stay with the character
#   click_wayland  the same for a Wayland window beneath (desktops with a Wayland session)
#   drag           dragging the character moves the form by exactly the pointer's distance
#   picom_shadow   (x11-picom) with picom's shadows on, no shadow darkens the see-through area
#   qpa_wayland    (Wayland sessions) with QT_QPA_PLATFORM=wayland the program still starts on X11
#
# Each check prints "yes", "no: WHY" or "untested: WHY" (the desktop offers the test no way to do it,
# e.g. weston has no virtual pointer); the test fails when a check says no, except for what the
# desktop cannot give an X11 client at all (LIMITS below). Screenshots of failures stay in
# $DESKTOP_SHOTS when it is set.
DESKTOP_TEST_LIMIT=${DESKTOP_TEST_LIMIT:-240}
source "$(dirname "$0")/session/session.sh"

NAME=$1
PROGRAM=$2
UNDER_WINDOW=$3
WL_INPUT=${4-}
[[ -x $PROGRAM && -f $(dirname "$PROGRAM")/data/配置.ini ]] || fail "no program with its data at '$PROGRAM'"

# What the desktop itself keeps from any X11 client, so that no program can do it there:
#   sway 1.7: wlroots 0.15 reads no SHAPE input region of an X11 window, and Xwayland 22.1 hands the
#     compositor none, so the form's whole rectangle takes the pointer, over X11 and Wayland windows.
#   sway 1.7: a move asked with _NET_WM_MOVERESIZE starts from where the pointer is when sway reads
#     the request, not from the press point the request names; the program asks once the pointer has
#     travelled the drag distance, so the form ends that distance behind the pointer.
#   KDE Plasma 5.27: KWin hit-tests an X11 window by its Wayland surface's input region, which it
#     never takes from the X input region; Xwayland routes a click on white to an X11 window beneath,
#     but KWin never hands one to a Wayland window beneath.
# Each names the failure it excuses, as its message says it; any other failure of the check counts.
declare -A LIMITS=([sway:click_x11]="clicks reached" [sway:click_wayland]="clicks reached"
                   [sway:drag]="behind the pointer by the drag distance" [kde:click_wayland]="clicks reached")
# Qt's default start-drag distance (pixels along both axes together), and one step of the glide of
# session_pointer drag along (150, 80), which may pass it before the request goes out.
DRAG_DISTANCE=10
DRAG_STEP=6

BG_HEX='#3070a0'
BG="48 112 160"
BLUE="0 0 255"    # the X11 window opened beneath
GREEN="0 160 60"  # the Wayland window opened beneath
# Points of the form that no picture of the demo character covers, and points on its body that no
# picture leaves white (form coordinates).
WHITE_POINTS=("20 20" "850 490" "430 100" "600 400" "235 227" "465 455" "5 250" "855 250" "430 5" "430 495")
BODY_POINTS=("350 400" "325 407" "374 407" "330 392" "369 392")
BALLOON_FILL="255 255 225"  # the demo's fill, 0x00E1FFFF as 0x00BBGGRR
OPACITY=0.9
SHADOW=0.4                  # of black, where the shadow covers fully
SHOTS=${DESKTOP_SHOTS:-$DESKTOP_WORK/shots}
mkdir -p "$SHOTS"

start_session "$NAME" "$BG_HEX"

# The program and its data where the desktop's user can read them.
mkdir -p "$W/app"
cp "$PROGRAM" "$W/app/"
cp -r "$(dirname "$PROGRAM")/data" "$W/app/"
chmod -R a+rX "$W/app"
PROGRAM=$W/app/$(basename "$PROGRAM")

declare -A RESULT
ORDER=()
result() {
    RESULT[$1]=$2
    ORDER+=("$1")
    note "$1: $2"
}

shot_no=0
take_shot() {
    shot_no=$((shot_no + 1))
    SHOT=$SHOTS/$NAME-$shot_no-$1.png
    session_shot "$SHOT"
}
pixels() { "$SESSION_PY" "$SESSION_DIR/tools/pixels.py" "$@"; }

# Colours within 3 of each other in every channel.
near() {
    awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, " "); split(b, q, " ")
        for (i = 1; i <= 3; i++) if (p[i] - q[i] > 3 || q[i] - p[i] > 3) exit 1 }'
}

# The X id of the program's form (its largest visible window that is not the credit box), in decimal;
# a desktop may want it override-redirect, as the balloon is.
program_windows() { xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null || true; }
find_form() {
    local id best= area=0 w h
    for id in $(program_windows); do
        [[ $(xdotool getwindowname "$id" 2>/dev/null) == "信息：" ]] && continue
        read -r _ _ w h <<<"$(window_geometry "$id")"
        ((w * h > area)) && { best=$id; area=$((w * h)); }
    done
    [[ -n $best ]] && echo "$best"
}
find_balloon() {
    local id
    for id in $(xdotool search --pid "$PROGRAM_PID" 2>/dev/null || true); do
        [[ $id == "${FORM-}" ]] && continue
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && { echo "$id"; return 0; }
    done
    return 1
}

balloon_hidden() {
    local id
    id=$(find_balloon) || return 0
    ! xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'
}

# "x y w h flags" of the X window ID as the desktop lists it; false when it does not list it.
listed() {
    local id x y w h flags found=
    while IFS=$'\t' read -r id x y w h flags _; do
        [[ $id == 0x* ]] && (($id == $1)) && found="$x $y $w $h $flags"
    done < <(session_windows)
    [[ -n $found ]] && echo "$found"
}
form_place() {
    local line
    line=$(listed "$FORM") || return 1
    read -r FX FY FW FH _ <<<"$line"
}

# The screen coordinates of form points, as arguments for pixels.py.
point_args() {
    local p x y
    for p; do
        read -r x y <<<"$p"
        printf '%d %d ' $((FX + x)) $((FY + y))
    done
}

# Whether every white point shows COLOUR in the shot; sets BAD to the first that does not.
white_shows() {
    local colour=$1 i=0 got
    BAD=
    while read -r got; do
        near "$got" "$colour" || { BAD="form ${WHITE_POINTS[i]} shows '$got', not '$colour'"; return 1; }
        i=$((i + 1))
    done < <(pixels "$SHOT" $(point_args "${WHITE_POINTS[@]}"))
}
# The same where the X11 window lies beneath only a part of the form: the background shows elsewhere.
white_shows_beneath() {
    local i=0 got x y want
    BAD=
    while read -r got; do
        read -r x y <<<"${WHITE_POINTS[i]}"
        x=$((FX + x)) y=$((FY + y))
        want=$BG
        ((x >= UX && x < UX + UW && y >= UY && y < UY + UH)) && want=$BLUE
        near "$got" "$want" || { BAD="form ${WHITE_POINTS[i]} shows '$got', not '$want'"; return 1; }
        i=$((i + 1))
    done < <(pixels "$SHOT" $(point_args "${WHITE_POINTS[@]}"))
}
body_covers() {
    local colour=$1 i=0 got
    BAD=
    while read -r got; do
        if near "$got" "$colour" || near "$got" "255 255 255"; then
            BAD="the body at form ${BODY_POINTS[i]} shows '$got'"
            return 1
        fi
        i=$((i + 1))
    done < <(pixels "$SHOT" $(point_args "${BODY_POINTS[@]}"))
}

# -- start-up: the credit box, closed with Return as a user would
session_run "$DESKTOP_WORK/program.out" "$PROGRAM"
PROGRAM_PID=$STARTED_PID
box=$(wait_for_window "信息：" 20)
sleep 0.5
box_closed() { ! window_viewable "$box" 2>/dev/null; }
if session_can key; then
    session_key Return
    wait_until 3 box_closed || fail "Return from the desktop's keyboard did not close the credit box"
else
    # No keyboard or pointer reaches the box: it is closed as its title bar's close button would.
    xwin close "$box"
    wait_until 3 box_closed || fail "a close request did not close the credit box"
fi
wait_until 10 find_form >/dev/null || fail "no form after the credit box"
FORM=$(find_form)
wait_until 10 form_place || fail "the desktop does not list the form (X window $FORM)"
sleep 1
form_place

# -- the form: placement and frame
if [[ "$FX $FY $FW $FH" == "530 289 860 501" ]]; then
    take_shot frame
    frame_bad=
    for x in 20 430 840; do
        for dy in 12 24; do
            got=$(pixels "$SHOT" $((FX + x)) $((FY - dy)))
            near "$got" "$BG" || frame_bad="form $x,-$dy shows '$got' over the background"
        done
    done
    [[ -z $frame_bad ]] && result centred yes || result centred "no: a frame or title bar: $frame_bad"
else
    result centred "no: the desktop shows the form at $FX,$FY ${FW}x$FH, not 530,289 860x501"
fi

# -- see-through over the background, in several shots while the pictures change
# Takes COUNT shots over a few seconds; false at the first where the white does not show COLOUR or
# the body does not cover it (BAD says which).
# SEEN and COVERED name the checks that a failure of either half marks "no".
shows_through() {
    local colour=$1 count=$2 label=$3 n
    for ((n = 0; n < count; n++)); do
        take_shot "$label"
        if ! white_shows "$colour"; then
            SEEN="no: the white does not show what lies beneath: $BAD (shot $SHOT)"
            return 1
        fi
        if ! body_covers "$colour"; then
            COVERED="no: the window beneath covers the character: $BAD (shot $SHOT)"
            return 1
        fi
        sleep 0.6
    done
}
SEEN=yes COVERED=yes
shows_through "$BG" 6 see-through || true
see=$SEEN
[[ $COVERED == yes ]] || see="no: the character does not show: ${COVERED#no: the window beneath covers the character: }"
# (recorded once a window opened later has shown through too: what shows must be live, not a
# picture of the desktop taken when the form mapped)

# -- the first line's balloon over the background. Beneath it lies the form's white, so what shows
# through is the desktop's background.
expected_mix() {  # TOP UNDER WEIGHT -> the colour drawn, per channel rounded
    awk -v t="$1" -v u="$2" -v a="$3" 'BEGIN { split(t, p, " "); split(u, q, " ")
        printf "%d %d %d", int(p[1] * a + q[1] * (1 - a) + 0.5), int(p[2] * a + q[2] * (1 - a) + 0.5), int(p[3] * a + q[3] * (1 - a) + 0.5) }'
}
balloon_check() {
    local id before after bx by bw bh
    id=$(find_balloon) || { BAD="no balloon window"; return 1; }
    window_viewable "$id" || { BAD="the first line shows no balloon"; return 1; }
    before=$(window_geometry "$id")
    take_shot balloon
    after=$(window_geometry "$id")
    window_viewable "$id" && [[ $before == "$after" ]] || { BAD="retry"; return 1; }
    read -r bx by bw bh <<<"$before"
    # The balloon above its point: body at the window's top left, the tail and 3 px of shadow below,
    # the shadow's 5 + 3 px at the right. Two rows of the body's top padding hold fill only.
    local right=$((bw - 8)) body_h=$((bh - 22)) fill
    fill=$(expected_mix "$BALLOON_FILL" "$BG" $OPACITY)
    local wrong
    wrong=$(pixels "$SHOT" --rect $((bx + 10)) $((by + 3)) $((right - 20)) 2 |
        awk -v f="$fill" '{ split(f, e, " "); if (($3-e[1])^2 > 9 || ($4-e[2])^2 > 9 || ($5-e[3])^2 > 9) { n++; if (!s) s = $3 " " $4 " " $5 } }
            END { if (n) print n, s }')
    if [[ -n $wrong ]]; then
        BAD="$(cut -d' ' -f1 <<<"$wrong") fill pixels are '$(cut -d' ' -f2- <<<"$wrong")', not '$fill' (fill $BALLOON_FILL 90 % over $BG); shot $SHOT"
        return 1
    fi
    # The shadow right of the body at mid-height: the shape moved by (5, 3) and box-blurred over
    # 7x7, darkening what lies beneath by up to 0.9 x 0.4.
    local k got want
    for k in 0 1 2 4 6; do
        local cover=$((k <= 1 ? 7 : 8 - k))
        want=$(expected_mix "0 0 0" "$BG" "$(awk -v c=$cover -v o=$OPACITY -v s=$SHADOW 'BEGIN { print o * s * c / 7 }')")
        got=$(pixels "$SHOT" $((bx + right + k)) $((by + body_h / 2)))
        near "$got" "$want" || { BAD="shadow $k px right of the body is '$got', not '$want'; shot $SHOT"; return 1; }
    done
}
bal="no: no balloon showed"
for _ in 1 2 3 4 5; do
    if balloon_check; then bal=yes; break; fi
    [[ $BAD == retry ]] && continue
    bal="no: $BAD"
    [[ $BAD == "the first line shows no balloon" ]] && { sleep 0.3; continue; }
    break
done
result balloon "$bal"

# -- a window opened after the form: an X11 window, maximised, over the whole form
session_run "$DESKTOP_WORK/under.out" env QT_QPA_PLATFORM=xcb "$UNDER_WINDOW" "x11 window" $BLUE
UNDER_PID=$STARTED_PID
wait_until 10 eval '[[ -n $(xdotool search --onlyvisible --pid "$UNDER_PID" 2>/dev/null) ]]' || fail "the X11 window did not show"
UNDER=$(xdotool search --onlyvisible --pid "$UNDER_PID" | head -n1)
sleep 1
form_place
read -r UX UY UW UH <<<"$(window_geometry "$UNDER")"
note "X11 window at $UX,$UY ${UW}x$UH, form at $FX,$FY ${FW}x$FH"
covered=1
for p in "${WHITE_POINTS[@]}" "${BODY_POINTS[@]}"; do
    read -r x y <<<"$p"
    ((FX + x >= UX && FX + x < UX + UW && FY + y >= UY && FY + y < UY + UH)) || covered=0
done
top="yes"
if ((!covered)); then
    top="no: the desktop placed the X11 window at $UX,$UY ${UW}x$UH, not over the whole form"
else
    SEEN=yes COVERED=yes
    shows_through "$BLUE" 3 on-top || true
    top=$COVERED
    [[ $see != yes ]] || see=${SEEN/#no: /no: once a window opened beneath, }
fi
result see_through "$see"
result on_top "$top"

# -- clicks on white reach the window beneath; the focus never moves to the form
focus_on_form() { [[ $(listed "$FORM") == *focused* ]]; }
CLICKS=25
click_through() {  # OUT PATTERN LINE_OF: clicks CLICKS times on white points; OUT's lines that
    # match PATTERN are the presses the window beneath got, LINE_OF X Y the one a click should make
    local out=$1 pattern=$2 line_of=$3 n=0 ok=0 stolen=0 i x y sxp syp before
    for ((i = 0; i < CLICKS; i++)); do
        read -r x y <<<"${WHITE_POINTS[i % ${#WHITE_POINTS[@]}]}"
        sxp=$((FX + x)) syp=$((FY + y))
        before=$(presses "$out" "$pattern")
        sleep 0.6  # no double clicks
        session_pointer move "$sxp" "$syp"
        session_pointer click 1
        n=$((n + 1))
        if wait_until 2 eval '(($(presses "$out" "$pattern") > before))' &&
            grep "$pattern" "$out" | tail -n +$((before + 1)) | grep -q "$($line_of "$sxp" "$syp")"; then
            ok=$((ok + 1))
        fi
        if focus_on_form; then
            stolen=$((stolen + 1))
            note "after click $i at form $x,$y the focus is on the form"
        fi
    done
    CLICK_SUMMARY="$ok of $n clicks reached the window beneath; $stolen left the focus on the form"
    ((ok == n && stolen == 0))
}
presses() { grep -c "$2" "$1" || true; }
x11_line() { echo "^press $(($1 - UX)) $(($2 - UY))$"; }
body_clicks_stay() {
    local before p x y
    before=$(presses "$DESKTOP_WORK/under.out" '^press ')
    for p in "${BODY_POINTS[@]}"; do
        read -r x y <<<"$p"
        sleep 0.6
        session_pointer move $((FX + x)) $((FY + y))
        session_pointer click 1
    done
    sleep 0.5
    (($(presses "$DESKTOP_WORK/under.out" '^press ') == before))
}
if ! session_can pointer; then
    result click_x11 "untested: $NAME offers no virtual pointer"
elif ((!covered)); then
    result click_x11 "untested: the X11 window does not lie beneath the whole form"
else
    if ! click_through "$DESKTOP_WORK/under.out" '^press ' x11_line; then
        result click_x11 "no: $CLICK_SUMMARY"
    elif ! body_clicks_stay; then
        result click_x11 "no: clicks on the character's body reached the window beneath"
    else
        result click_x11 "yes ($CLICK_SUMMARY)"
    fi
fi

# -- a Wayland window opened after the form, maximised beneath it
if ! session_can wayland; then
    result click_wayland "untested: $NAME has no Wayland session"
elif ! session_can pointer; then
    result click_wayland "untested: $NAME offers no virtual pointer"
else
    kill "$UNDER_PID" 2>/dev/null || true  # the Wayland window alone lies beneath
    wait_until 5 eval '[[ -z $(xdotool search --onlyvisible --pid "$UNDER_PID" 2>/dev/null) ]]' || true
    UW=0 UH=0
    session_run_wayland "$DESKTOP_WORK/target.out" env QT_QPA_PLATFORM=wayland "$UNDER_WINDOW" "wayland window" $GREEN
    TARGET_PID=$STARTED_PID
    wait_until 10 eval 'session_windows | grep -q "	wayland.*	wayland window$"' ||
        fail "the Wayland target did not show: $(cat "$DESKTOP_WORK/target.out.err")"
    sleep 1
    form_place
    take_shot wayland
    wayland_line() { echo "^press "; }
    if ! white_shows "$GREEN"; then
        result click_wayland "no: the white does not show the Wayland window: $BAD (shot $SHOT)"
    elif ! body_covers "$GREEN"; then
        result click_wayland "no: the Wayland window opened later covers the character: $BAD (shot $SHOT)"
    elif ! click_through "$DESKTOP_WORK/target.out" '^press ' wayland_line; then
        result click_wayland "no: $CLICK_SUMMARY"
    else
        result click_wayland "yes ($CLICK_SUMMARY)"
    fi
    kill "$TARGET_PID" 2>/dev/null || true
    sleep 0.5
fi

# -- drag the character by (150, 80)
if ! session_can pointer; then
    result drag "untested: $NAME offers no virtual pointer"
else
    form_place
    x0=$FX y0=$FY
    sleep 0.6
    session_pointer drag $((FX + 350)) $((FY + 400)) $((FX + 500)) $((FY + 480))
    moved() { form_place && ((FX == x0 + 150 && FY == y0 + 80)); }
    if wait_until 3 moved; then
        # A line the character says may stand over the points looked at: its balloon goes first.
        wait_until 10 balloon_hidden || true
        take_shot dragged
        if white_shows_beneath && body_covers "$BLUE" && body_covers "$BG"; then
            result drag yes
        else
            result drag "no: after the drag $BAD (shot $SHOT)"
        fi
    else
        short=$(((x0 + 150 - FX) + (y0 + 80 - FY)))
        if ((FX <= x0 + 150 && FY <= y0 + 80 && FX > x0 && FY > y0 && short <= DRAG_DISTANCE + DRAG_STEP)); then
            result drag "no: the form is at $FX,$FY after a drag by 150,80 from $x0,$y0, behind the pointer by the drag distance"
        else
            result drag "no: the form is at $FX,$FY after a drag by 150,80 from $x0,$y0"
        fi
    fi
fi

# -- picom with its shadows: none over the see-through area
if [[ $NAME == x11-picom ]]; then
    start_picom --shadow
    form_place
    take_shot picom-shadow
    if white_shows_beneath; then
        result picom_shadow yes
    else
        result picom_shadow "no: $BAD (shot $SHOT)"
    fi
fi

# -- QT_QPA_PLATFORM=wayland, as many sway users have it: the program takes X11 all the same
if session_can wayland; then
    session_run_wayland "$DESKTOP_WORK/qpa.out" env QT_QPA_PLATFORM=wayland "$PROGRAM"
    QPA_PID=$STARTED_PID
    qpa_box() { xdotool search --onlyvisible --pid "$QPA_PID" 2>/dev/null | grep -q .; }
    if wait_until 10 qpa_box; then
        result qpa_wayland yes
    elif ! kill -0 "$QPA_PID" 2>/dev/null; then
        code=0
        wait "$QPA_PID" || code=$?
        result qpa_wayland "no: it ended with code $code: $(tail -n1 "$DESKTOP_WORK/qpa.out.err")"
    elif session_windows | grep -q "	wayland.*	信息：$"; then
        result qpa_wayland "no: the credit box shows as a Wayland window"
    else
        result qpa_wayland "no: no X11 window within 10 s"
    fi
    kill "$QPA_PID" 2>/dev/null || true
fi

kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended during the test"

echo "== $NAME"
failed=0
for check in "${ORDER[@]}"; do
    r=${RESULT[$check]}
    mark=""
    if [[ $r == no* ]]; then
        if [[ -n ${LIMITS[$NAME:$check]-} && $r == *"${LIMITS[$NAME:$check]}"* ]]; then
            mark=" (what $NAME gives no X11 client)"
        else
            failed=1
        fi
    fi
    printf '%-14s %s%s\n' "$check" "$r" "$mark"
done
((failed == 0)) || fail "$NAME: some of what a user sees is wrong (above)"
