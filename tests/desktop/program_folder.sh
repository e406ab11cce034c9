# The program works from a folder of any name ($3): a copy of the binary and the demo character in
# that folder finds its settings file and its pictures. After the credit box the first line shows in
# the balloon (the settings were read) and the character's body shows on the form (its picture was
# read), while the form's white stays see-through.
source "$(dirname "$0")/program_lib.sh"

folder=$DESKTOP_WORK/$3
mkdir -p "$folder"
cp "$PROGRAM" "$folder/"
cp -r "$(dirname "$PROGRAM")/data" "$folder/"
PROGRAM=$folder/desktop-companion

start_desktop
root=$(pixel_at 5 5)
start_program
pass_credit_box
wait_until 3 balloon_geometry >/dev/null || fail "no first line from the folder '$3': the settings file was not read"

body_shows() {
    local point x y got
    for point in "${BODY_POINTS[@]}"; do
        read -r x y <<<"$point"
        got=$(pixel_at $((530 + x)) $((289 + y)))
        [[ $got != "$root" && $got != "255 255 255" ]] || return 1
    done
}
wait_until 3 body_shows || fail "no character from the folder '$3': its picture was not read"
expect_pixel $((530 + 20)) $((289 + 20)) "$root"
