#!/usr/bin/env bash
# Builds the project optimised (with symbols, for perf) in build-bench and times the walk
# against listing ahead off, GNU find, fd and a bare getdents64 floor (and one that stats).
#   bench/run-walk-bench.sh [walkbench options]   one run of walkbench, e.g.
#       --files N --dirs N --runs N --tree DIR --case a|b|c|d --cold --cold-loop
#       --tools walk,no-ahead,find,fd,floor,floor-stat
#   bench/run-walk-bench.sh --matrix [--cold-loop]
#       the whole matrix: {100k, 1M files} x {warm, cold} on all cores and on taskset -c 0,1,
#       and the walk against the floor on taskset -c 0 (about a quarter of an hour)
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-bench -j "$(nproc)" --target walkbench >/dev/null
bench=build-bench/bin/walkbench

if [ "${1:-}" != "--matrix" ]; then
  exec "$bench" "$@"
fi
cold=--cold
[ "${2:-}" = "--cold-loop" ] && cold=--cold-loop

status=0
step() {
  local title=$1
  shift
  echo
  echo "=== $title: $*"
  "$@" || status=$?
}

echo "walk benchmark matrix, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD)"
start=$SECONDS
all=(--tools walk,no-ahead,find,fd,floor)
# Fewer runs and tools where one run takes seconds, so that the whole stays near 15 minutes.
step "100k files, warm, all cores" "$bench" --files 100000 --runs 7 "${all[@]}"
step "1M files, warm, all cores" "$bench" --files 1000000 --runs 5 "${all[@]}"
step "100k files, cold, all cores" "$bench" --files 100000 "$cold" --runs 5 "${all[@]}"
step "1M files, cold, all cores" "$bench" --files 1000000 "$cold" --runs 3 \
  --tools walk,no-ahead,fd
step "100k files, warm, 2 cores" taskset -c 0,1 "$bench" --files 100000 --runs 7 "${all[@]}"
step "1M files, warm, 2 cores" taskset -c 0,1 "$bench" --files 1000000 --runs 3 "${all[@]}"
step "100k files, cold, 2 cores" taskset -c 0,1 "$bench" --files 100000 "$cold" --runs 3 \
  --tools walk,find,fd
step "1M files, cold, 2 cores" taskset -c 0,1 "$bench" --files 1000000 "$cold" --runs 2 \
  --tools walk,fd
step "100k files, warm, 1 core" taskset -c 0 "$bench" --files 100000 --runs 7 \
  --tools walk,no-ahead,floor,floor-stat
step "1M files, warm, 1 core" taskset -c 0 "$bench" --files 1000000 --runs 3 \
  --tools walk,no-ahead,floor,floor-stat
echo
echo "matrix took $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
exit "$status"
