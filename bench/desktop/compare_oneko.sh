#!/usr/bin/env bash
# What the companion costs on a real X server, next to oneko (its default cat) on the same display:
#
#   bash bench/desktop/compare_oneko.sh [BIN_DIR]    # BIN_DIR holds desktop-companion and its data/
#                                                    # (default /work/build-all/bin); takes ~2.5 min
#
# Under a private Xvfb with openbox: the companion with the demo for 60 s (measured once its credit
# box is answered), then oneko for 60 s. For each: CPU seconds (utime + stime), voluntary context
# switches per second, peak RSS (VmHWM), and the X server's CPU seconds in the same window. Then the
# companion's wake-ups over 30 s with only the idle picture playing (a copy of the binary beside a
# copy of the data whose random period is an hour), against the idle picture's frame changes.
# Prints a table of the figures and the targets; exits 1 when a target is missed.
DESKTOP_TEST_LIMIT=200
source "$(dirname "$0")/../../tests/desktop/lib.sh"

BIN_DIR=${1:-/work/build-all/bin}
PROGRAM=$BIN_DIR/desktop-companion
ONEKO=$(command -v oneko || echo /usr/games/oneko)
MEASURE_S=60
IDLE_S=30
TICKS=$(getconf CLK_TCK)

[[ -x $PROGRAM && -d $BIN_DIR/data ]] || fail "no program with its data in $BIN_DIR"
[[ -x $ONEKO ]] || fail "oneko is not installed"

# utime + stime of a process (all its threads), in clock ticks. The name in parentheses may hold
# blanks, so the fields are counted after its closing parenthesis.
cpu_ticks() {
    local rest
    rest=$(sed 's/^.*) //' "/proc/$1/stat")
    awk '{ print $12 + $13 }' <<<"$rest"
}

# Voluntary context switches of the main thread, and of all threads together.
main_switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }
all_switches() { { cat /proc/"$1"/task/*/status 2>/dev/null || true; } | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
peak_rss_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }

# Measures process $1 and the X server over $2 seconds; sets CPU_S, SW_MAIN, SW_ALL (per second),
# RSS_MB and X_CPU_S.
measure() {
    local pid=$1 seconds=$2
    local c0 m0 a0 x0 c1 m1 a1 x1
    c0=$(cpu_ticks "$pid") m0=$(main_switches "$pid") a0=$(all_switches "$pid") x0=$(cpu_ticks "$XVFB_PID")
    sleep "$seconds"
    kill -0 "$pid" 2>/dev/null || fail "process $pid ended during the measurement"
    c1=$(cpu_ticks "$pid") m1=$(main_switches "$pid") a1=$(all_switches "$pid") x1=$(cpu_ticks "$XVFB_PID")
    CPU_S=$(awk -v a="$c0" -v b="$c1" -v t="$TICKS" 'BEGIN { printf "%.2f", (b - a) / t }')
    X_CPU_S=$(awk -v a="$x0" -v b="$x1" -v t="$TICKS" 'BEGIN { printf "%.2f", (b - a) / t }')
    SW_MAIN=$(awk -v a="$m0" -v b="$m1" -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / s }')
    SW_ALL=$(awk -v a="$a0" -v b="$a1" -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / s }')
    RSS_MB=$(awk -v k="$(peak_rss_kb "$pid")" 'BEGIN { printf "%.1f", k / 1024 }')
}

stop_process() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Starts the companion from $1, answers its credit box and waits for its form; sets STARTED_PID.
start_companion() {
    start_logged "$DESKTOP_WORK/companion.$2.out" "$1"
    wait_for_window "信息：" 15 >/dev/null
    sleep 0.5
    xdotool key Return
    wait_for_process_window "$STARTED_PID" 860 501 15 >/dev/null
    sleep 1
}

start_desktop
read -r XVFB_PID <"/tmp/.X${DISPLAY#:}-lock"
XVFB_PID=${XVFB_PID// /}

note "companion with the demo, ${MEASURE_S} s"
start_companion "$PROGRAM" demo
pid=$STARTED_PID
measure "$pid" "$MEASURE_S"
ours=("$CPU_S" "$SW_MAIN" "$SW_ALL" "$RSS_MB" "$X_CPU_S")
stop_process "$pid"

note "oneko, ${MEASURE_S} s"
start_logged "$DESKTOP_WORK/oneko.out" "$ONEKO"
pid=$STARTED_PID
sleep 1
measure "$pid" "$MEASURE_S"
cat=("$CPU_S" "$SW_MAIN" "$SW_ALL" "$RSS_MB" "$X_CPU_S")
stop_process "$pid"

# The data is found beside /proc/self/exe: a copy of the binary next to a copy of the data. The
# settings file is GBK; only the ASCII digits of the two period lines change.
note "companion with the idle picture only, ${IDLE_S} s"
idle_dir=$DESKTOP_WORK/idle
mkdir -p "$idle_dir"
cp "$PROGRAM" "$idle_dir/"
cp -r "$BIN_DIR/data" "$idle_dir/"
ini=$idle_dir/data/配置.ini
for key in 随机事件最小值 随机事件最大值; do
    gbk_key=$(printf '%s=' "$key" | iconv -f UTF-8 -t GBK)
    line=$(LC_ALL=C grep -naF "$gbk_key" "$ini" | head -n1 | cut -d: -f1)
    [[ -n $line ]] || fail "no $key in the settings"
    LC_ALL=C sed -i "${line}s/=[0-9]*/=3600000/" "$ini"
done
start_companion "$idle_dir/desktop-companion" idle
pid=$STARTED_PID
measure "$pid" "$IDLE_S"
idle=("$CPU_S" "$SW_MAIN" "$SW_ALL" "$RSS_MB" "$X_CPU_S")
stop_process "$pid"

# The idle picture: 6 frames of 300, 300, 400, 300, 100, 400 ms, so 6 changes every 1.8 s.
changes_per_s=$(awk 'BEGIN { printf "%.2f", 6 / 1.8 }')
wake_limit=$(awk -v c="$changes_per_s" 'BEGIN { printf "%.2f", 2 * c + 2 }')

printf '\n%-34s %12s %12s\n' "over ${MEASURE_S} s" companion oneko
printf '%-34s %12s %12s\n' "CPU seconds" "${ours[0]}" "${cat[0]}"
printf '%-34s %12s %12s\n' "voluntary switches/s, main thread" "${ours[1]}" "${cat[1]}"
printf '%-34s %12s %12s\n' "voluntary switches/s, all threads" "${ours[2]}" "${cat[2]}"
printf '%-34s %12s %12s\n' "peak RSS (MB)" "${ours[3]}" "${cat[3]}"
printf '%-34s %12s %12s\n' "X server CPU seconds" "${ours[4]}" "${cat[4]}"
printf '\n%-34s %12s\n' "idle picture only, over ${IDLE_S} s" companion
printf '%-34s %12s\n' "CPU seconds" "${idle[0]}"
printf '%-34s %12s\n' "voluntary switches/s, main thread" "${idle[1]}"
printf '%-34s %12s\n' "voluntary switches/s, all threads" "${idle[2]}"
printf '%-34s %12s\n' "frame changes/s" "$changes_per_s"
printf '%-34s %12s\n' "X server CPU seconds" "${idle[4]}"

missed=0
check() {
    local what=$1 ok=$2
    if ((ok)); then printf 'met     %s\n' "$what"; else printf 'MISSED  %s\n' "$what"; missed=1; fi
}
echo
check "CPU ${ours[0]} s <= 3 x oneko's ${cat[0]} s" \
    "$(awk -v a="${ours[0]}" -v b="${cat[0]}" 'BEGIN { print (a <= 3 * b) ? 1 : 0 }')"
check "peak RSS ${ours[3]} MB <= 40 MB" "$(awk -v a="${ours[3]}" 'BEGIN { print (a <= 40) ? 1 : 0 }')"
check "idle wake-ups ${idle[1]}/s (main thread) <= 2 x $changes_per_s + 2 = $wake_limit" \
    "$(awk -v a="${idle[1]}" -v b="$wake_limit" 'BEGIN { print (a <= b) ? 1 : 0 }')"
exit "$missed"
