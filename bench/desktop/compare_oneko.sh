#!/usr/bin/env bash
# What the companion costs on a real X server, next to oneko (its default cat) and a bare Qt widget,
# side by side in one run:
#
#   bash bench/desktop/compare_oneko.sh [BIN_DIR]    # BIN_DIR holds desktop-companion, its data/ and
#                                                    # bare_qt_window (default: this checkout's
#                                                    # build/bin); takes about 3.5 min
#   BARE_QT=build/bin/bare_qt_window bash bench/desktop/compare_oneko.sh OTHER/bin   # another build
#
# Under a private Xvfb with openbox: the companion with the demo for 60 s (measured once its credit
# box is answered), then oneko for 60 s. For each: CPU seconds (the run time of all its threads),
# voluntary context switches per second, peak RSS (VmHWM) and PSS at the end, and the X server's
# CPU seconds in the same window. Then the companion with only the idle picture playing (a copy of the binary beside a
# copy of the data whose random period is an hour): its wake-ups over 30 s (voluntary context
# switches of the UI thread, each a return from sleep) against the idle picture's frame changes;
# then the same copy run through xtrace, which relays and prints every X request, to count the
# requests sent per frame change over 20 s. Last, the time from exec to the first window mapped
# (MapNotify on the root window), the companion's against the bare Qt widget's, alternating, five
# each, medians, with a bare Qt message box showing the companion's first message beside them (the
# floor for a first window of text and a button); and the peak RSS of the bare widget and box. Prints
# a table of the figures and the targets; exits 1 when a target is missed.
DESKTOP_TEST_LIMIT=400
source "$(dirname "$0")/../../tests/desktop/lib.sh"

BIN_DIR=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin}
PROGRAM=$BIN_DIR/desktop-companion
ONEKO=$(command -v oneko || echo /usr/games/oneko)
MEASURE_S=60
IDLE_S=30
TRACE_S=20
MAP_RUNS=5
BARE_QT=${BARE_QT:-$BIN_DIR/bare_qt_window}

[[ -x $PROGRAM && -d $BIN_DIR/data ]] || fail "no program with its data in $BIN_DIR"
[[ -x $ONEKO ]] || fail "oneko is not installed"
[[ -x $BARE_QT ]] || fail "no bare_qt_window in $BIN_DIR (built with the companion)"
command -v xtrace >/dev/null || fail "xtrace is not installed"

# The time a process's threads have run, in nanoseconds (the scheduler's own count): clock ticks
# of 10 ms would make oneko's 0.05 s a figure of five, and a ratio of it mostly noise.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f", n }'
}

# Voluntary context switches of the main thread, and of all threads together.
main_switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }
all_switches() { { cat /proc/"$1"/task/*/status 2>/dev/null || true; } | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
peak_rss_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }
pss_kb() { awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup"; }

# Measures process $1 and the X server over $2 seconds; sets CPU_S, SW_MAIN, SW_ALL (per second),
# RSS_MB, PSS_MB and X_CPU_S.
measure() {
    local pid=$1 seconds=$2
    local c0 m0 a0 x0 c1 m1 a1 x1
    c0=$(cpu_ns "$pid") m0=$(main_switches "$pid") a0=$(all_switches "$pid") x0=$(cpu_ns "$XVFB_PID")
    sleep "$seconds"
    kill -0 "$pid" 2>/dev/null || fail "process $pid ended during the measurement"
    c1=$(cpu_ns "$pid") m1=$(main_switches "$pid") a1=$(all_switches "$pid") x1=$(cpu_ns "$XVFB_PID")
    CPU_S=$(awk -v a="$c0" -v b="$c1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    X_CPU_S=$(awk -v a="$x0" -v b="$x1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    SW_MAIN=$(awk -v a="$m0" -v b="$m1" -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / s }')
    SW_ALL=$(awk -v a="$a0" -v b="$a1" -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / s }')
    RSS_MB=$(awk -v k="$(peak_rss_kb "$pid")" 'BEGIN { printf "%.1f", k / 1024 }')
    PSS_MB=$(awk -v k="$(pss_kb "$pid")" 'BEGIN { printf "%.1f", k / 1024 }')
}

stop_process() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Starts the companion from $1, answers its credit box and waits for its form; sets STARTED_PID.
start_companion() {
    start_logged "$DESKTOP_WORK/companion.$2.out" "$1"
    answer_credit_box "$STARTED_PID"
}
# Waits for the credit box, answers it and waits for the form of process $1.
answer_credit_box() {
    wait_for_window "信息：" 15 >/dev/null
    sleep 0.5
    xdotool key Return
    wait_for_process_window "$1" 860 501 15 >/dev/null
    sleep 1
}

start_desktop
read -r XVFB_PID <"/tmp/.X${DISPLAY#:}-lock"
XVFB_PID=${XVFB_PID// /}

note "companion with the demo, ${MEASURE_S} s"
start_companion "$PROGRAM" demo
pid=$STARTED_PID
measure "$pid" "$MEASURE_S"
ours=("$CPU_S" "$SW_MAIN" "$SW_ALL" "$RSS_MB" "$X_CPU_S" "$PSS_MB")
stop_process "$pid"

note "oneko, ${MEASURE_S} s"
start_logged "$DESKTOP_WORK/oneko.out" "$ONEKO"
pid=$STARTED_PID
sleep 1
measure "$pid" "$MEASURE_S"
cat=("$CPU_S" "$SW_MAIN" "$SW_ALL" "$RSS_MB" "$X_CPU_S" "$PSS_MB")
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
sleep 8  # the first line's balloon has hidden
measure "$pid" "$IDLE_S"
idle=("$CPU_S" "$SW_MAIN" "$SW_ALL" "$RSS_MB" "$X_CPU_S")
stop_process "$pid"

# xtrace relays a display of its own to the real one and prints one line per request (":<:").
note "companion with the idle picture only, through xtrace, ${TRACE_S} s"
trace_display=
for ((n = 200; n < 300; n++)); do display_free "$n" && { trace_display=$n; break; }; done
[[ -n $trace_display ]] || fail "no free display number for xtrace"
trace=$DESKTOP_WORK/xtrace.log
start_logged "$DESKTOP_WORK/xtrace.out" xtrace -n -d "$DISPLAY" -D ":$trace_display" -o "$trace" -- "$idle_dir/desktop-companion"
trace_pid=$STARTED_PID
wait_until 10 pgrep -P "$trace_pid" >/dev/null || fail "xtrace started no program"
answer_credit_box "$(pgrep -P "$trace_pid")"
sleep 8
requests() { grep -c ':<:' "$trace" || true; }
r0=$(requests)
sleep "$TRACE_S"
r1=$(requests)
for child in $(pgrep -P "$trace_pid" || true); do stop_process "$child"; done
stop_process "$trace_pid"

note "first window mapped, companion, bare Qt widget and bare Qt message box, ${MAP_RUNS} runs each"
maps_ours=() maps_bare=() maps_box=()
for ((n = 0; n < MAP_RUNS; n++)); do
    maps_ours+=("$(/usr/bin/python3 "$(dirname "$0")/first_map.py" "$PROGRAM")")
    maps_bare+=("$(/usr/bin/python3 "$(dirname "$0")/first_map.py" "$BARE_QT")")
    maps_box+=("$(/usr/bin/python3 "$(dirname "$0")/first_map.py" "$BARE_QT" --message-box)")
done
# The memory floors: the bare widget's and the bare message box's peak RSS once they are shown.
bare_rss() {
    start_logged "$DESKTOP_WORK/bare.out" "$BARE_QT" "$@"
    local pid=$STARTED_PID
    sleep 3
    awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"
    stop_process "$pid"
}
rss_bare=$(bare_rss)
rss_box=$(bare_rss --message-box)
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
map_ours=$(median "${maps_ours[@]}")
map_bare=$(median "${maps_bare[@]}")
map_box=$(median "${maps_box[@]}")

# The idle picture: 6 frames of 300, 300, 400, 300, 100, 400 ms, so 6 changes every 1.8 s.
changes_per_s=$(awk 'BEGIN { printf "%.2f", 6 / 1.8 }')
wake_limit=$(awk -v c="$changes_per_s" 'BEGIN { printf "%.2f", 2 * c + 2 }')
per_change=$(awk -v a="$r0" -v b="$r1" -v s="$TRACE_S" -v c="$changes_per_s" 'BEGIN { printf "%.1f", (b - a) / (s * c) }')
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

printf '\n%-38s %12s %12s %8s\n' "over ${MEASURE_S} s, the demo" companion oneko ratio
printf '%-38s %12s %12s %8s\n' "CPU seconds" "${ours[0]}" "${cat[0]}" "$(ratio "${ours[0]}" "${cat[0]}")"
printf '%-38s %12s %12s %8s\n' "X server CPU seconds" "${ours[4]}" "${cat[4]}" "$(ratio "${ours[4]}" "${cat[4]}")"
printf '%-38s %12s %12s\n' "voluntary switches/s, main thread" "${ours[1]}" "${cat[1]}"
printf '%-38s %12s %12s\n' "voluntary switches/s, all threads" "${ours[2]}" "${cat[2]}"
printf '%-38s %12s %12s\n' "peak RSS (MB)" "${ours[3]}" "${cat[3]}"
printf '%-38s %12s %12s\n' "PSS at the end (MB)" "${ours[5]}" "${cat[5]}"
printf '%-38s %12s %12s\n' "peak RSS of bare Qt widget, box (MB)" "$rss_bare" "$rss_box"
printf '\n%-38s %12s\n' "idle picture only, over ${IDLE_S} s" companion
printf '%-38s %12s\n' "CPU seconds" "${idle[0]}"
printf '%-38s %12s\n' "X server CPU seconds" "${idle[4]}"
printf '%-38s %12s\n' "UI-thread wake-ups/s" "${idle[1]}"
printf '%-38s %12s\n' "wake-ups/s, all threads" "${idle[2]}"
printf '%-38s %12s\n' "frame changes/s" "$changes_per_s"
printf '%-38s %12s\n' "X requests over ${TRACE_S} s (xtrace)" "$((r1 - r0))"
printf '%-38s %12s\n' "X requests per frame change" "$per_change"
printf '\n%-38s %12s %12s %8s\n' "first window mapped (median of $MAP_RUNS)" companion "bare Qt" ratio
printf '%-38s %12s %12s %8s\n' "seconds from exec" "$map_ours" "$map_bare" "$(ratio "$map_ours" "$map_bare")"
printf '%-38s %12s %12s %8s\n' "bare Qt message box, seconds" "" "$map_box" "$(ratio "$map_ours" "$map_box")"

missed=0
check() {
    local what=$1 ok=$2
    if ((ok)); then printf 'met     %s\n' "$what"; else printf 'MISSED  %s\n' "$what"; missed=1; fi
}
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? 1 : 0 }'; }
echo
check "CPU ${ours[0]} s <= 2 x oneko's ${cat[0]} s" "$(at_most "${ours[0]}" "$(awk -v b="${cat[0]}" 'BEGIN { print 2 * b }')")"
check "X server CPU ${ours[4]} s <= 1.5 x oneko's ${cat[4]} s" \
    "$(at_most "${ours[4]}" "$(awk -v b="${cat[4]}" 'BEGIN { print 1.5 * b }')")"
check "X requests per frame change $per_change <= 6" "$(at_most "$per_change" 6)"
check "peak RSS ${ours[3]} MB <= 38 MB" "$(at_most "${ours[3]}" 38)"
check "idle wake-ups ${idle[1]}/s (UI thread) <= 2 x $changes_per_s + 2 = $wake_limit" "$(at_most "${idle[1]}" "$wake_limit")"
check "first window mapped ${map_ours} s <= 1.5 x the bare Qt widget's ${map_bare} s" \
    "$(at_most "$map_ours" "$(awk -v b="$map_bare" 'BEGIN { print 1.5 * b }')")"
exit "$missed"
