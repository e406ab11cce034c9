# Under openbox with picom's shadows on (xrender, no configuration file), the form casts no shadow:
# the blue window beneath keeps its colour just right of and below the form's rectangle, where
# picom's default shadow (offset -15, radius 12) of the frame openbox puts around it would fall.
# Skipped (77) without picom.
source "$(dirname "$0")/lib.sh"
probe=$1
command -v picom >/dev/null || { note "no picom"; exit 77; }

start_desktop
start_logged "$DESKTOP_WORK/under.out" "$probe" --under 400 200 1100 700
wait_for_line "$DESKTOP_WORK/under.out" '^shown ' 10
picom --backend xrender --config /dev/null --shadow >"$DESKTOP_WORK/picom.log" 2>&1 &
DESKTOP_PIDS+=($!)

wait_until 10 eval '[[ $(xdotool search --name "^picom$" 2>/dev/null) ]]' || fail "picom did not start"
start_logged "$DESKTOP_WORK/probe.out" "$probe"
wait_for_process_window "$STARTED_PID" 860 501 10 >/dev/null
sleep 1.5  # picom paints after the maps settle

BLUE="0 0 255"
# A few pixels right of and below the rectangle (its right edge is x 1390, its bottom y 790), at
# the corner, and a point far from the form.
for point in "1395 500" "1392 300" "900 795" "1396 796" "1480 880"; do
    expect_pixel $point "$BLUE"
done
