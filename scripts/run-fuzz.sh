#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in BUILD_DIR and runs each for SECONDS on a copy of
# its seed corpus (fuzz/corpus/<target>/). A finding fails the run; the crashing input is left
# in BUILD_DIR/findings/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz}
seconds=${2:-30}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DYORVANE_FUZZ=ON -DYORVANE_QT=OFF -DYORVANE_BENCH=OFF \
  -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"
mkdir -p "$build/findings"
status=0
for target in fuzz_render fuzz_date fuzz_locator; do
  [ -x "$build/fuzz/$target" ] || continue
  work="$build/corpus/$target"
  mkdir -p "$work"
  if [ -d "$here/fuzz/corpus/$target" ]; then cp -n "$here/fuzz/corpus/$target"/* "$work"/ 2>/dev/null || true; fi
  echo "== $target for ${seconds}s"
  if ! (cd "$build/findings" && "../fuzz/$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "../corpus/$target" 2>&1 | tail -n 12); then
    status=1
  fi
done
exit $status
