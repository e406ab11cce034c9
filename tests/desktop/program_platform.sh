# The program is an X11 client whatever QT_QPA_PLATFORM asks for, and it reads no command-line
# arguments: Qt's own options (-platform offscreen) do not take it off the X server either.
source "$(dirname "$0")/program_lib.sh"

start_desktop
for platform in wayland offscreen; do
    QT_QPA_PLATFORM=$platform start_logged "$DESKTOP_WORK/program.$platform.out" "$PROGRAM" -platform offscreen --help
    PROGRAM_PID=$STARTED_PID
    box=$(wait_for_window "信息：" 10)
    [[ $(xdotool getwindowpid "$box") == "$PROGRAM_PID" ]] || fail "the box is not the program's"
    xdotool key Return
    wait_for_process_window "$PROGRAM_PID" "$FORM_W" "$FORM_H" 10 >/dev/null
    kill "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null || true
done
