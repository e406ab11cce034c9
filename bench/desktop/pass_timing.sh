#!/usr/bin/env bash
# How long one pass of a picture takes on a real X server, against the sum of its frames' delays on
# the animation box's 5 ms grid:
#
#   bash bench/desktop/pass_timing.sh [BIN_DIR] [SECONDS]   # BIN_DIR holds desktop-companion
#                                                           # (default build/bin); ~1 min
#
# Under a private Xvfb with openbox, a copy of the binary runs beside a character of one picture that
# only replays itself (no random period): 50 frames of 1/100 s, then 3 of 10/100 s, then 4 of
# 7/100 s. Each pass ends by showing the idle picture again, which opens its file; strace stamps the
# opens, and the time between two opens is one pass. Prints each picture's passes (count, mean,
# shortest, longest, worst deviation from the grid time) and exits 1 when a pass misses it by more
# than 2 %.
DESKTOP_TEST_LIMIT=${DESKTOP_TEST_LIMIT:-300}
source "$(dirname "$0")/../../tests/desktop/lib.sh"

BIN_DIR=${1:-build/bin}
MEASURE_S=${2:-8}
PROGRAM=$BIN_DIR/desktop-companion
[[ -x $PROGRAM ]] || fail "no program in $BIN_DIR"
command -v strace >/dev/null || fail "strace is not installed"

# A character of one picture: FRAMES frames of DELAY hundredths, two colours in turn.
make_character() {
    local dir=$1 frames=$2 delay=$3 i colours=()
    mkdir -p "$dir/data"
    cp "$PROGRAM" "$dir/"
    for ((i = 0; i < frames; i++)); do colours+=("xc:$([[ $((i % 2)) == 0 ]] && echo red || echo blue)"); done
    convert -size 80x80 -delay "$delay" "${colours[@]}" -loop 0 "$dir/data/play(1).gif"
    printf '[总配置]\r\n图片数量=1\r\n对话数量=0\r\n默认图片=1\r\n图片大小=1000\r\n[1]\r\nx=300\r\ny=200\r\n' |
        iconv -f UTF-8 -t GBK >"$dir/data/配置.ini"
}

start_desktop
missed=0
printf '%-24s %6s %10s %10s %10s %10s %10s\n' picture grid_ms passes mean_ms min_ms max_ms worst_%
for picture in "50 1" "3 10" "4 7"; do
    read -r frames delay <<<"$picture"
    grid=$((frames * ((delay * 10 + 4) / 5) * 5))
    dir=$DESKTOP_WORK/c$frames
    make_character "$dir" "$frames" "$delay"
    trace=$DESKTOP_WORK/trace.$frames
    start_logged "$DESKTOP_WORK/out.$frames" strace -f --seccomp-bpf -e trace=openat -ttt -o "$trace" \
        "$dir/desktop-companion"
    wait_for_window "信息：" 15 >/dev/null
    sleep 0.5
    xdotool key Return
    sleep "$MEASURE_S"
    # The program is strace's child; strace ends with it.
    kill $(pgrep -P "$STARTED_PID") 2>/dev/null || true
    wait "$STARTED_PID" 2>/dev/null || true
    # The first open is the start-up show, timed from the first tick rather than a pass end.
    line=$(grep -F 'play(1).gif' "$trace" | grep -v ENOENT | awk '{ print $2 }' | awk -v grid="$grid" '
        NR > 2 { d = ($1 - last) * 1000; n++; sum += d; if (n == 1 || d < lo) lo = d; if (n == 1 || d > hi) hi = d }
        { last = $1 }
        END {
            if (!n) exit 1
            worst = (hi - grid > grid - lo ? hi - grid : grid - lo) * 100 / grid
            printf "%d %.1f %.1f %.1f %.2f\n", n, sum / n, lo, hi, worst
        }') || fail "no passes of the picture with $frames frames were seen"
    read -r n mean lo hi worst <<<"$line"
    printf '%-24s %6d %10d %10s %10s %10s %10s\n' "$frames frames of $delay/100 s" "$grid" "$n" "$mean" "$lo" "$hi" "$worst"
    awk -v w="$worst" 'BEGIN { exit !(w > 2) }' && missed=1
done
((missed)) && echo "MISSED  a pass further than 2 % from its grid time" || echo "met     every pass within 2 % of its grid time"
exit "$missed"
