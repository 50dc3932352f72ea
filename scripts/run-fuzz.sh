#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in BUILD_DIR and runs each for SECONDS on a copy of
# its seed corpus (fuzz/corpus/<target>/) with its dictionary, in JOBS parallel processes (default 1).
# A finding fails the run; the crashing input is left in BUILD_DIR/findings/ (store it in
# fuzz/regressions/<target>/ once fixed, so that fuzz_regressions_test keeps it fixed).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz}
seconds=${2:-30}
jobs=${3:-1}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DYORVANE_FUZZ=ON -DYORVANE_QT=OFF -DYORVANE_BENCH=OFF \
  -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"
build=$(cd "$build" && pwd)
mkdir -p "$build/findings"
status=0
for target in fuzz_render fuzz_date fuzz_locator fuzz_show fuzz_save; do
  [ -x "$build/fuzz/$target" ] || continue
  seeds=$target
  [ "$target" = fuzz_show ] && seeds=fuzz_render  # it reads fuzz_render's input
  work="$build/corpus/$target"
  mkdir -p "$work"
  if [ -d "$here/fuzz/corpus/$seeds" ]; then cp -n "$here/fuzz/corpus/$seeds"/* "$work"/ 2>/dev/null || true; fi
  dict=()
  if [ -f "$here/fuzz/$seeds.dict" ]; then dict=(-dict="$here/fuzz/$seeds.dict"); fi
  parallel=()
  if [ "$jobs" -gt 1 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); fi
  echo "== $target for ${seconds}s"
  if ! (cd "$build/findings" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
        "${dict[@]}" "${parallel[@]}" "$work" 2>&1 | tail -n 12); then
    status=1
  fi
  if [ "$jobs" -gt 1 ]; then
    # Each job logs to fuzz-<n>.log; a job that found something says so there.
    if grep -l "ERROR: libFuzzer\|ERROR: AddressSanitizer\|runtime error\|fuzz check failed" \
         "$build/findings"/fuzz-*.log 2>/dev/null; then status=1; fi
    cat "$build/findings"/fuzz-*.log 2>/dev/null | grep -E "^Done|stat::number_of_executed_units" || true
    rm -f "$build/findings"/fuzz-*.log
  fi
done
exit $status
