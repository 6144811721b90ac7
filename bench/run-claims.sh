#!/usr/bin/env bash
# Runs the benchmark behind each speed and memory claim of the README, each printing its own
# verdict against its target, and ends with every verdict line in one list.
#   bench/run-claims.sh            everything, the walk's whole matrix included (about 45 min)
#   bench/run-claims.sh --quick    fewer runs and no cold or 1M-file walks (about 10 min)
# Each benchmark's whole output goes to build-bench/claims/<name>.txt; the exit status is 1
# when a verdict says MISSED or a benchmark failed.
set -u
cd "$(dirname "$0")/.."
quick=0
[ "${1:-}" = "--quick" ] && quick=1

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 2
cmake --build build-bench -j "$(nproc)" >/dev/null || exit 2
bin=build-bench/bin
logs=build-bench/claims
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen
tree100k=/tmp/filesearch-walkbench/100000-files-10000-dirs
tree1m=/tmp/filesearch-walkbench/1000000-files-100000-dirs

failed=()
# claim NAME COMMAND...: runs one benchmark into its log and shows its verdict lines.
claim() {
  local name=$1
  shift
  echo "=== $name: $*"
  "$@" >"$logs/$name.txt" 2>&1 || failed+=("$name (exit $?)")
  # The walk's ratio table has its column names on a line of their own.
  grep -E '^case +walk/find|\bmet\b|MISSED|missed|MISMATCH' "$logs/$name.txt" | sed "s/^/  /"
}

echo "claims, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD)," \
  "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
start=$SECONDS
if [ "$quick" = 1 ]; then
  claim walk-100k "$bin/walkbench" --files 100000 --runs 5
  claim walk-100k-2cores taskset -c 0,1 "$bin/walkbench" --files 100000 --runs 5
else
  claim walk-matrix bench/run-walk-bench.sh --matrix
fi
runs=$([ "$quick" = 1 ] && echo 3 || echo 7)
claim walk-chain "$bin/walkbench" --fanout 1 --files 10000 --dirs 1000 --runs "$runs"
claim walk-flat "$bin/walkbench" --dirs 1 --files 200000 --runs "$runs"
claim root "$bin/rootbench" --runs 3
claim mesh "$bin/rootbench" --mesh 300 --runs 3
# The walk's trees exist once walkbench has run above.
claim search-100k "$bin/searchwin_bench" --tree "$tree100k" log 0 0 0 "$runs"
[ "$quick" = 1 ] || claim search-1m "$bin/searchwin_bench" --tree "$tree1m" log 0 0 0 5
if [ "$quick" = 1 ]; then
  claim result-list "$bin/resultlist_bench" 100000
else
  claim result-list "$bin/resultlist_bench" 100000 1000000
fi
claim delete "$bin/bench_delete" 5000
claim cancel "$bin/cancelbench" --runs "$runs"
slow=$(sed -n 's/^\(\/tmp\/filesearch-cancelbench\/slow-[0-9]*\): .*/\1/p' "$logs/cancel.txt")
claim close "$bin/closebench" "$slow" '^(a|a?)+$' --runs "$runs"
claim deep "$bin/deepbench" check

echo
echo "=== every verdict ($(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s)"
grep -H -E '\bmet\b|MISSED|missed|MISMATCH' "$logs"/*.txt | sed "s|^$logs/||; s|\.txt:|: |"
for f in "${failed[@]}"; do echo "FAILED: $f"; done
if [ "${#failed[@]}" -gt 0 ] || grep -q -E 'MISSED|missed|MISMATCH' "$logs"/*.txt; then
  exit 1
fi
exit 0
