# Message boxes have the buttons Windows gives each style and answer with Windows' numbers; Escape
# and closing answer Cancel where there is one, OK for a lone OK, and do nothing otherwise.
source "$(dirname "$0")/lib.sh"
probe=$1

start_desktop

# style, keys pressed in turn (or "close" for the window manager's close), result printed
cases=(
    "0 Escape 1"
    "0 close 1"
    "0 Return 1"
    "1 Escape 2"
    "1 close 2"
    "1 Return 1"
    "1 Tab,Return 2"
    "2 Escape,close,Return 3"
    "2 Tab,Tab,Return 5"
    "3 Escape 2"
    "3 Tab,Return 7"
    "4 Escape,close,Tab,Return 7"
    "4 Return 6"
    "5 close 2"
    "5 Return 4"
)
for c in "${cases[@]}"; do
    read -r style keys result <<<"$c"
    out=$DESKTOP_WORK/box$style.out
    start_logged "$out" "$probe" --box "$style"
    pid=$STARTED_PID
    box=$(wait_for_window "^box $style\$" 10)
    sleep 0.3
    IFS=, read -ra steps <<<"$keys"
    for step in "${steps[@]}"; do
        if [[ $step == close ]]; then
            request_close "$box"
        else
            xdotool key "$step"
        fi
        sleep 0.3
    done
    with_timeout 10 tail --pid="$pid" -f /dev/null || fail "style $style: the box did not close after $keys"
    [[ $(cat "$out") == "box $result" ]] || fail "style $style after $keys: '$(cat "$out")', expected 'box $result'"
done
