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

# Budgets. Only this round's budgets decide the exit status ("budget" rows); each compares a
# figure with a peer measured in the same sitting (instructions under callgrind, which repeat
# exactly, or the median ratio of paired runs), never an unpaired time. The earlier budgets are
# shown below them as a watch on the figures, marked "over" when one has slipped, without failing
# the run.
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
  function row(what, value, op, budget, unit, binding) {
    if (value == "") { printf "  %-66s %12s  (not measured)\n", what, "-"; return }
    ok = op == "<=" ? value <= budget : op == "<" ? value < budget : value >= budget;
    if (!ok && binding) over++;
    printf "  %-66s %12.4g %s %-8g %-6s %s\n", what, value, op, budget, unit, ok ? "ok" : binding ? "OVER" : "over";
  }
  function check(what, value, op, budget, unit) { row(what, value, op, budget, unit, 1) }
  function watch(what, value, op, budget, unit) { row(what, value, op, budget, unit, 0) }
  function get(a, k) { return (k in a) ? a[k] : "" }
  function ctr(bench, name) { return (bench, name) in counter ? counter[bench, name] : "" }
  # a / b when both were measured.
  function ratio(a, b) { return (a == "" || b == "" || b + 0 <= 0) ? "" : a / b }
  # A figure shown beside the budgets to read them by, with none of its own.
  function floor(what, value, unit) {
    if (value != "") printf "  %-66s %12.4g    %-8s %-6s\n", what, value, "", unit;
  }
  END {
    h = "31743";
    print "  budgets of this round (the exit status):";
    # The date work: instructions of each program above its own run on no input.
    r = get(count, "render_1000_days"); re = get(count, "render_empty_file");
    d = get(count, "ddiff_1000_days"); de = get(count, "ddiff_empty");
    check("yorvane-render over ddiff, 1,000 dates, above empty runs, instr.",
          (r == "" || re == "") ? "" : ratio(r - re, d == "" || de == "" ? "" : d - de), "<=", 0.5, "x");
    check("yorvane-render, empty file, over an empty C++ program, paired CPU",
          ctr("BM_RenderEmptyOverEmptyCxx", "ratio"), "<=", 1.15, "x");
    check("the same, instructions", ratio(get(count, "render_empty_file"), get(count, "floor_empty_cxx")), "<=", 1.15, "x");
    # The tick of a keystroke: the text changed near its middle since the last one. A tick of
    # the same text again is taken up where it last ended and redoes almost nothing: shown beside.
    check("edit tick over the minimal tokenizer, a letter changed, instr.",
          ratio(get(count, "edit_tick_mid"), get(count, "min_tokenizer")), "<=", 3, "x");
    floor("the same, a letter put in or taken out there",
          ratio(get(count, "edit_tick_typed"), get(count, "min_tokenizer")), "x");
    floor("the same, the text it compiled last compiled again",
          ratio(get(count, "edit_tick"), get(count, "min_tokenizer")), "x");
    check("keystroke to the painted preview, median, Qt offscreen", get(ms, "BM_QtKeystrokeToPaintedPreview"), "<=", 16, "ms");
    check("start-up to the painted preview over a bare Qt window, paired",
          ctr("BM_QtStartupOverMinimalWindow", "ratio"), "<=", 1.3, "x");
    floor("the same, processor time paired", ctr("BM_QtStartupOverMinimalWindow", "cpu_ratio"), "x");
    floor("the same, instructions", ratio(get(count, "startup_editor"), get(count, "startup_minimal_qt")), "x");
    check("yorvane-show --window idle CPU over a minimal Qt clock, paired",
          ctr("BM_ShowWindowIdleOverClock", "ratio"), "<=", 2, "x");
    check("yorvane-show terminal, writes per frame", ctr("BM_ShowTerminalWrites", "writes_per_frame"), "<=", 1, "");
    print "  earlier budgets (shown, not failing the run):";
    watch("edit tick, headline text, headless", get(ms, "BM_EditTick/" h), "<=", 0.5, "ms");
    watch("edit tick, instructions", get(count, "edit_tick") / 1e6, "<=", 4, "M");
    pf = get(ms, "BM_ParseFile/" h);
    watch("parse_file, headline text", pf == "" ? "" : 31743 / (pf * 1e3), ">=", 150, "MB/s");
    watch("refresh tick, headline text, headless", get(ms, "BM_RefreshTick/" h), "<=", 0.15, "ms");
    watch("refresh tick, headline text, Qt with a real font", get(ms, "BM_QtRefreshTick"), "<=", 1.5, "ms");
    watch("start-up to the first painted preview, Qt", get(ms, "BM_QtStartupToFirstPaint"), "<=", 50, "ms");
    g = ctr("BM_QtResidentMemory", "growth_KiB");
    watch("resident memory, headline over new-file text", g == "" ? "" : g / 1024, "<=", 10, "MiB");
    watch("yorvane-show, one terminal refresh, headline text, CPU", get(ms, "BM_ShowTerminalRefresh/80/25"), "<=", 1, "ms");
    watch("yorvane-show, idle, share of one core", ctr("BM_ShowIdleCpu", "core_percent"), "<", 1, "%");
    growth("BM_ParseFile", "parse_file");
    growth("BM_EditTick", "edit tick");
    print "  beside them:";
    floor("minimal tokenizer, headline text, instructions", get(count, "min_tokenizer"), "");
    floor("yorvane-render over ddiff, 1,000 dates, paired CPU", ctr("BM_RenderOverDdiff", "ratio"), "x");
    floor("yorvane-render, empty file, process CPU", get(ms, "BM_RenderEmptyFile"), "ms");
    floor("yorvane-render, empty file, over an empty main with libc alone, paired CPU",
          ctr("BM_RenderEmptyOverEmptyLibc", "ratio"), "x");
    floor("machine floor: a process that only ends", get(ms, "BM_FloorBareProcess"), "ms");
    floor("machine floor: an empty C++ program, dynamically linked", get(ms, "BM_FloorEmptyCxx"), "ms");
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
    watch(what ", time per byte, max/min over the sizes", lo > 0 ? hi / lo : "", "<=", 2, "");
  }' "$counts" "$medians" && echo "every budget of this round met" || { echo "over budget"; exit 1; }
