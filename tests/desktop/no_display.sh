# Without an X display the program says that it needs one and ends, instead of aborting in Qt.
source "$(dirname "$0")/lib.sh"
probe=$1

code=0
env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$probe" >"$DESKTOP_WORK/out" 2>"$DESKTOP_WORK/err" || code=$?
[[ $code == 1 ]] || fail "exit code $code without DISPLAY, expected 1"
grep -q "needs an X11 desktop" "$DESKTOP_WORK/err" || fail "no clear message: $(cat "$DESKTOP_WORK/err")"

# A display that cannot be reached is reported the same way.
code=0
env -u QT_QPA_PLATFORM DISPLAY=:4095 "$probe" >"$DESKTOP_WORK/out" 2>"$DESKTOP_WORK/err" || code=$?
[[ $code == 1 ]] || fail "exit code $code with an unreachable display, expected 1"
grep -q "cannot open the display \":4095\"" "$DESKTOP_WORK/err" || fail "no clear message: $(cat "$DESKTOP_WORK/err")"
