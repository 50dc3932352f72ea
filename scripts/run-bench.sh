#!/usr/bin/env bash
# Runs every benchmark program of BUILD_DIR/bench, prints the medians of five repetitions, and
# for the benchmarks run at several text sizes the time per byte, so that the growth shows.
set -euo pipefail
build=${1:-build}
repetitions=${BENCH_REPETITIONS:-5}
[ "$repetitions" -ge 2 ] || repetitions=2  # a median needs repetitions
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
medians=$(mktemp)
trap 'rm -f "$medians"' EXIT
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
