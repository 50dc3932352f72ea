#!/usr/bin/env bash
# Counts instructions under callgrind: one edit tick, one edit tick whose text changed near its
# middle since the last (edit_tick_mid), one whose text has a letter more or less there
# (edit_tick_typed), one refresh tick and one tick of the preview
# pane that compiles its text again (as every second does) of the headline text
# (core_bench's count probe) and the minimal tokenizer's pass over the same text, the floor the edit
# tick is compared with, and whole yorvane-render processes on an empty file and on 1,000
# day-distance fields beside dateutils' ddiff on the same dates and on none; the editor's start-up to
# its first painted preview beside a bare Qt window's to its first paint. Prints "name instructions" lines.
# valgrind and dateutils are installed here when missing: only this measurement needs them.
set -euo pipefail
build=${1:-build}
need() {  # command, Debian package
  command -v "$1" > /dev/null && return
  if [ "$(id -u)" = 0 ]; then apt-get install -y -q "$2" > /dev/null; else sudo apt-get install -y -q "$2" > /dev/null; fi
}
need valgrind valgrind
need callgrind_annotate valgrind
need dateutils.ddiff dateutils

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions callgrind collected, inside the named function only when one is given.
collected() {  # output file, [function], command...
  local out=$1 fn=$2
  shift 2
  local toggle=()
  [ -n "$fn" ] && toggle=(--toggle-collect="$fn")
  valgrind --tool=callgrind --callgrind-out-file="$out" "${toggle[@]}" "$@" \
    < "${STDIN_FILE:-/dev/null}" > "$work/stdout" 2> "$work/stderr"
  awk '/^summary:|^totals:/ { print $2; exit }' "$out"
}

# Two runs of the probe, with 10 and with 20 ticks of each kind: the difference is the cost of
# 10 ticks, whatever the warm-up and the set-up cost.
per_tick() {  # function name
  local few many
  few=$(collected "$work/few.out" "*$1*" "$build/bench/core_bench" --yv-count-ticks 10)
  many=$(collected "$work/many.out" "*$1*" "$build/bench/core_bench" --yv-count-ticks 20)
  echo $(((many - few) / 10))
}
echo "edit_tick $(per_tick counted_edit_ticks)"
echo "edit_tick_mid $(per_tick counted_mid_edit_ticks)"
echo "edit_tick_typed $(per_tick counted_typed_edit_tick)"
echo "refresh_tick $(per_tick counted_refresh_ticks)"
echo "compiling_tick $(per_tick counted_compiling_ticks)"
echo "min_tokenizer $(per_tick counted_tokenizer_passes)"

# The same 1,000 dates for both programs (as bench/process_bench writes them).
: > "$work/empty.dat"
awk -v days="$work/days.dat" -v iso="$work/days.iso" 'BEGIN {
  for (i = 0; i < 1000; i++) {
    y = 1975 + i * 11 % 35; m = 1 + i * 5 % 12; d = 1 + i * 13 % 28;
    printf "%%Days Until %d/%d/%d%%\r\n", m, d, y > days;
    printf "%04d-%02d-%02d\n", y, m, d > iso;
  }
}'
echo "render_empty_file $(collected "$work/e.out" '' "$build/yorvane-render" "$work/empty.dat")"
echo "floor_empty_cxx $(collected "$work/f.out" '' "$build/bench/yv_floor_cxx")"
echo "floor_empty_libc $(collected "$work/fl.out" '' "$build/bench/yv_floor_libc")"
echo "render_1000_days $(collected "$work/r.out" '' "$build/yorvane-render" "$work/days.dat")"
echo "ddiff_1000_days $(STDIN_FILE="$work/days.iso" collected "$work/d.out" '' "$(command -v dateutils.ddiff)" today -f %d)"
echo "ddiff_empty $(STDIN_FILE="$work/empty.dat" collected "$work/de.out" '' "$(command -v dateutils.ddiff)" today -f %d)"

# The editor's start-up to its first painted preview, offscreen, beside the bare Qt window full of
# text to its first paint (both programs end there); the editor's settings and recovery files in
# a folder of this run.
if [ -x "$build/bench/yv_editor_startup_probe" ] && [ -x "$build/bench/yv_minimal_qt_window" ]; then
  mkdir -p "$work/home"
  export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/home" XDG_STATE_HOME="$work/home" XDG_CACHE_HOME="$work/home"
  echo "startup_editor $(collected "$work/se.out" '' "$build/bench/yv_editor_startup_probe")"
  echo "startup_minimal_qt $(collected "$work/sm.out" '' "$build/bench/yv_minimal_qt_window")"
fi
