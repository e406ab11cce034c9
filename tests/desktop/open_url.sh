# Opening an address runs xdg-open with it as its single argument. When xdg-open fails within its
# verdict time (5 s), the program that xdg-mime names for text/html is started from its desktop file,
# without a shell: field codes are filled in, and quoting is undone; a failure after that time is a
# browser's that xdg-open waited for, and opens nothing more. The look-up never holds up the UI
# thread. Fake programs on PATH record their arguments.
source "$(dirname "$0")/lib.sh"
probe=$1

start_desktop --no-wm

bin=$DESKTOP_WORK/bin
data=$DESKTOP_WORK/data
mkdir -p "$bin" "$data/applications/vendor"
record() { # a program that writes its arguments, one a line, to a file, sleeps $4 s and exits with a code
    printf '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done > "%s"\nsleep %s\nexit %s\n' "$2" "${4:-0}" "$3" >"$bin/$1"
    chmod +x "$bin/$1"
}
xdg_mime() { # answers the query for text/html after $1 seconds
    printf '#!/bin/sh\nsleep %s\n[ "$*" = "query default text/html" ] && echo vendor-viewer.desktop\n' "$1" >"$bin/xdg-mime"
    chmod +x "$bin/xdg-mime"
}
xdg_mime 0
record viewer "$DESKTOP_WORK/viewer.args" 0
cat >"$data/applications/vendor/viewer.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Viewer
Exec=$bin/viewer --new-window %u "two words" "dollar \\\\\$HOME" %i %%
DESKTOP

address='http://example.com/a b?x=1&y=$(id)'
run_probe() { # [MS]: how long the probe lives after opening the address
    env PATH="$bin:$PATH" XDG_DATA_HOME="$data" XDG_DATA_DIRS=/nonexistent \
        timeout --kill-after=2 20 "$probe" --open "$address" "${1:-2000}" >"$DESKTOP_WORK/probe.out" 2>"$DESKTOP_WORK/probe.err" ||
        fail "the probe failed: $(cat "$DESKTOP_WORK/probe.err")"
    grep -qx 'open_url 1' "$DESKTOP_WORK/probe.out" || fail "open_url did not start xdg-open"
}

# xdg-open succeeds: it alone gets the address.
record xdg-open "$DESKTOP_WORK/xdg-open.args" 0
run_probe
[[ $(cat "$DESKTOP_WORK/xdg-open.args") == "$address" ]] || fail "xdg-open got: $(cat "$DESKTOP_WORK/xdg-open.args")"
[[ ! -e $DESKTOP_WORK/viewer.args ]] || fail "the HTML viewer ran although xdg-open succeeded"

# xdg-open fails: the registered viewer gets the address in place of %u.
rm -f "$DESKTOP_WORK/xdg-open.args"
record xdg-open "$DESKTOP_WORK/xdg-open.args" 4
run_probe
expected=$(printf '%s\n' --new-window "$address" "two words" 'dollar $HOME' '%')
wait_until 5 test -s "$DESKTOP_WORK/viewer.args" || fail "the HTML viewer did not run"
[[ $(cat "$DESKTOP_WORK/viewer.args") == "$expected" ]] || fail "the viewer got:
$(cat "$DESKTOP_WORK/viewer.args")"

# xdg-open waits for a browser that ends with an error after 6 s: the address is not opened again.
rm -f "$DESKTOP_WORK/xdg-open.args" "$DESKTOP_WORK/viewer.args"
record xdg-open "$DESKTOP_WORK/xdg-open.args" 4 6
run_probe 8000
[[ $(cat "$DESKTOP_WORK/xdg-open.args") == "$address" ]] || fail "xdg-open got: $(cat "$DESKTOP_WORK/xdg-open.args")"
[[ ! -e $DESKTOP_WORK/viewer.args ]] || fail "the HTML viewer ran after xdg-open's late failure"

# A look-up that takes 2 s: the viewer still gets the address, and the UI thread's timers keep firing.
rm -f "$DESKTOP_WORK/viewer.args"
record xdg-open "$DESKTOP_WORK/xdg-open.args" 4
xdg_mime 2
run_probe 3500
wait_until 5 test -s "$DESKTOP_WORK/viewer.args" || fail "the HTML viewer did not run after a slow look-up"
# The probe's clock starts just before it opens the address.
gap=$(awk '$1 == "beat" { if ($2 - last > gap) gap = $2 - last; last = $2 } END { print gap + 0 }' "$DESKTOP_WORK/probe.out")
((gap < 500)) || fail "the UI thread stood still for $gap ms during the look-up"

# Without xdg-open at all, open_url reports failure.
rm "$bin/xdg-open"
env PATH="$bin" "$(command -v timeout)" --kill-after=2 20 "$probe" --open "$address" \
    >"$DESKTOP_WORK/probe.out" 2>/dev/null || fail "the probe failed without xdg-open"
grep -qx 'open_url 0' "$DESKTOP_WORK/probe.out" || fail "open_url reported success without xdg-open"
