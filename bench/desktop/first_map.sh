#!/usr/bin/env bash
# The time from exec to the first window mapped, side by side in one run under a private Xvfb with
# openbox: the companion, a bare Qt widget and a bare Qt message box with the companion's first
# message, alternating, RUNS of each (default 9); with OTHER_BIN_DIR, another build of the companion
# (an earlier commit, say) takes its turn beside them. Prints each one's median and range in ms and
# the companion's ratio to each.
#
#   bash bench/desktop/first_map.sh [BIN_DIR [RUNS [OTHER_BIN_DIR]]]
#
# BIN_DIR holds desktop-companion with its data/ and bare_qt_window (default: build/bin). Exits 1
# when the companion's median is above 1.5 x the bare widget's.
BIN_DIR=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin}
RUNS=${2:-9}
OTHER_DIR=${3:-}
DESKTOP_TEST_LIMIT=$((RUNS * 40 + 60))
source "$(dirname "$0")/../../tests/desktop/lib.sh"

PROGRAM=$BIN_DIR/desktop-companion
BARE_QT=$BIN_DIR/bare_qt_window
FIRST_MAP=$(dirname "$0")/first_map.py
[[ -x $PROGRAM && -d $BIN_DIR/data ]] || fail "no program with its data in $BIN_DIR"
[[ -x $BARE_QT ]] || fail "no bare_qt_window in $BIN_DIR"
[[ -z $OTHER_DIR || (-x $OTHER_DIR/desktop-companion && -d $OTHER_DIR/data) ]] ||
    fail "no program with its data in $OTHER_DIR"

# Seconds from exec to the first map, in ms.
first_map_ms() { /usr/bin/python3 "$FIRST_MAP" "$@" | awk '{ printf "%.1f", $1 * 1000 }'; }

start_desktop
ours=() other=() bare=() box=()
for ((n = 0; n < RUNS; n++)); do
    ours+=("$(first_map_ms "$PROGRAM")")
    [[ -n $OTHER_DIR ]] && other+=("$(first_map_ms "$OTHER_DIR/desktop-companion")")
    bare+=("$(first_map_ms "$BARE_QT")")
    box+=("$(first_map_ms "$BARE_QT" --message-box)")
done

# "median min max" of its arguments.
summary() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'; }
read -r m_ours lo hi <<<"$(summary "${ours[@]}")"
printf '%-28s %8s %14s %14s\n' "first window mapped, ms" median range "companion/it"
printf '%-28s %8s %14s\n' companion "$m_ours" "$lo-$hi"
row() {
    local name=$1 m lo hi
    shift
    read -r m lo hi <<<"$(summary "$@")"
    printf '%-28s %8s %14s %14s\n' "$name" "$m" "$lo-$hi" "$(awk -v a="$m_ours" -v b="$m" 'BEGIN { printf "%.2f", a / b }')"
}
[[ -n $OTHER_DIR ]] && row "companion, $(basename "$(dirname "$OTHER_DIR")")" "${other[@]}"
row "bare Qt widget" "${bare[@]}"
row "bare Qt message box" "${box[@]}"
read -r m_bare _ <<<"$(summary "${bare[@]}")"
awk -v a="$m_ours" -v b="$m_bare" 'BEGIN { exit !(a <= 1.5 * b) }'
