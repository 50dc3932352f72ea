#!/usr/bin/env bash
# Runs every benchmark program of BUILD_DIR/bench, prints the medians of five repetitions, and
# for the benchmarks run at several text sizes the time per byte, so that the growth shows; then
# counts instructions under callgrind and checks every figure against its budget (the exit
# status is 1 when one is over).
set -euo pipefail
build=${1:-build}
repetitions=${BENCH_REPETITIONS:-5}
[ "$repetitions" -ge 2 ] || repetitions=2  # a median needs repetitions
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
medians=$(mktemp)
counts=$(mktemp)
trap 'rm -f "$medians" "$counts"' EXIT

# The comparison of whole processes runs dateutils' ddiff, which only this script needs.
if ! command -v dateutils.ddiff > /dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y -q dateutils > /dev/null; else sudo apt-get install -y -q dateutils > /dev/null; fi
fi
for prog in "$build"/bench/*_bench; do
  [ -x "$prog" ] || continue
  echo "== $(basename "$prog")"
  "$prog" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_filter="${BENCH_FILTER:-.}" 2>/dev/null | grep -E '^(-|Benchmark|.*_median)' |
    tee -a "$medians" || true
done

# Lines such as "BM_ParseFile/31743_median  879440 ns ... stream_bytes=53.405k": the name, the
# size of the data text, the median time and the size of the stream it compiled to. Times are
# turned into nanoseconds whatever unit the program printed. Past its limit the stream is cut,
# so the second table shows the work per byte that the layout actually had.
growth_table() {
  awk -v per="$1" -v only="${2:-.}" '
    function bytes(v) {
      if (v ~ /k$/) return substr(v, 1, length(v) - 1) * 1e3;
      if (v ~ /M$/) return substr(v, 1, length(v) - 1) * 1e6;
      return v + 0;
    }
    $1 ~ /^BM_[A-Za-z]+\/[0-9]+_median$/ {
      split($1, part, "/"); name = part[1]; size = part[2]; sub(/_median$/, "", size);
      if (name !~ only) next;
      t = $2; unit = $3;
      if (unit == "us") t *= 1e3; else if (unit == "ms") t *= 1e6; else if (unit == "s") t *= 1e9;
      div = size;
      if (per == "stream") {
        div = 0;
        for (f = 4; f <= NF; f++) if ($f ~ /^stream_bytes=/) { sub(/^stream_bytes=/, "", $f); div = bytes($f) }
        if (div == 0) next;
      }
      if (!(name in seen)) { seen[name] = 1; names[++n] = name }
      if (!(size in isize)) { isize[size] = 1; sizes[++m] = size + 0 }
      value[name, size + 0] = t / div
    }
    END {
      if (n == 0) exit;
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++)
        if (sizes[j] < sizes[i]) { s = sizes[i]; sizes[i] = sizes[j]; sizes[j] = s }
      printf "%-16s", "text bytes";
      for (j = 1; j <= m; j++) printf "%9d", sizes[j];
      printf "%9s\n", "max/min";
      for (i = 1; i <= n; i++) {
        lo = 0; hi = 0;
        printf "%-16s", names[i];
        for (j = 1; j <= m; j++) {
          v = value[names[i], sizes[j]];
          printf "%9.2f", v;
          if (v > 0 && (lo == 0 || v < lo)) lo = v;
          if (v > hi) hi = v;
        }
        printf "%9.2f\n", (lo > 0 ? hi / lo : 0);
      }
    }' "$medians"
}

echo
echo "== time per byte of data text (ns/B), medians; max/min must stay within 2"
growth_table text
echo
echo "== the layout alone, per byte of compiled stream (ns/B); the stream is cut at 64,511 bytes"
growth_table stream Refresh

echo
echo "== instructions under callgrind"
scripts/count-instructions.sh "$build" | tee "$counts"

# Budgets: "figure name | how to read it | budget | unit". A figure is the median of a benchmark
# (time in ms, or one of its counters) or an instruction count.
echo
echo "== budgets"
awk -v counts="$counts" '
  function bytes(v) {
    if (v ~ /k$/) return substr(v, 1, length(v) - 1) * 1e3;
    if (v ~ /M$/) return substr(v, 1, length(v) - 1) * 1e6;
    return v + 0;
  }
  FILENAME == counts { count[$1] = $2; next }
  $1 ~ /_median$/ {
    name = $1; sub(/_median$/, "", name); sub(/\/iterations:[0-9]+/, "", name); sub(/\/manual_time$/, "", name);
    t = $2; unit = $3;
    if (unit == "ns") t /= 1e6; else if (unit == "us") t /= 1e3; else if (unit == "s") t *= 1e3;
    ms[name] = t;
    for (f = 4; f <= NF; f++) if (split($f, kv, "=") == 2) counter[name, kv[1]] = bytes(kv[2]);
  }
  function check(what, value, op, budget, unit) {
    if (value == "") { printf "  %-52s %12s  (not measured)\n", what, "-"; return }
    ok = op == "<=" ? value <= budget : op == "<" ? value < budget : value >= budget;
    if (!ok) over++;
    printf "  %-52s %12.4g %s %-8g %-6s %s\n", what, value, op, budget, unit, ok ? "ok" : "OVER";
  }
  function get(a, k) { return (k in a) ? a[k] : "" }
  # A figure shown beside the budgets to read them by, with none of its own.
  function floor(what, value) {
    if (value != "") printf "  %-52s %12.4g    %-8s %-6s\n", what, value, "", "ms";
  }
  END {
    h = "31743";
    check("edit tick, headline text, headless", get(ms, "BM_EditTick/" h), "<=", 0.5, "ms");
    check("edit tick, instructions", get(count, "edit_tick") / 1e6, "<=", 4, "M");
    pf = get(ms, "BM_ParseFile/" h);
    check("parse_file, headline text", pf == "" ? "" : 31743 / (pf * 1e3), ">=", 150, "MB/s");
    check("refresh tick, headline text, headless", get(ms, "BM_RefreshTick/" h), "<=", 0.15, "ms");
    check("refresh tick, headline text, Qt with a real font", get(ms, "BM_QtRefreshTick"), "<=", 1.5, "ms");
    check("start-up to the first painted preview, Qt", get(ms, "BM_QtStartupToFirstPaint"), "<=", 50, "ms");
    g = ("BM_QtResidentMemory", "growth_KiB") in counter ? counter["BM_QtResidentMemory", "growth_KiB"] / 1024 : "";
    check("resident memory, headline over new-file text", g, "<=", 10, "MiB");
    # Whole processes are compared with a peer run in turn with them, never with a fixed time: the
    # machine's own cost of a process is most of either.
    s = ("BM_RenderEmptyOverEmptyCxx", "ratio") in counter ? counter["BM_RenderEmptyOverEmptyCxx", "ratio"] : "";
    check("yorvane-render, empty file, over an empty C++ program, paired CPU", s, "<=", 1.15, "x");
    floor("yorvane-render, empty file, process CPU", get(ms, "BM_RenderEmptyFile"));
    check("yorvane-show, one terminal refresh, headline text, CPU", get(ms, "BM_ShowTerminalRefresh/80/25"), "<=", 1, "ms");
    idle = ("BM_ShowIdleCpu", "core_percent") in counter ? counter["BM_ShowIdleCpu", "core_percent"] : "";
    check("yorvane-show, idle, share of one core", idle, "<", 1, "%");
    floor("machine floor: a process that only ends", get(ms, "BM_FloorBareProcess"));
    floor("machine floor: an empty C++ program, dynamically linked", get(ms, "BM_FloorEmptyCxx"));
    growth("BM_ParseFile", "parse_file");
    growth("BM_EditTick", "edit tick");
    exit over > 0;
  }
  # Time per byte of text from 1/8 to 4 times the headline size: the largest over the smallest.
  function growth(bench, what,   k, n, part, per, lo, hi) {
    lo = 0; hi = 0;
    for (k in ms) {
      if (split(k, part, "/") != 2 || part[1] != bench) continue;
      per = ms[k] / part[2];
      if (lo == 0 || per < lo) lo = per;
      if (per > hi) hi = per;
    }
    check(what ", time per byte, max/min over the sizes", lo > 0 ? hi / lo : "", "<=", 2, "");
  }' "$counts" "$medians" && echo "every figure within its budget" || { echo "over budget"; exit 1; }
