#!/usr/bin/env bash
# Builds the project optimised (with symbols, for perf) in build-bench and times the walk
# against GNU find. Arguments go to walkbench: [--files N] [--dirs N] [--runs N] [--tree DIR]
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-bench -j "$(nproc)" --target walkbench >/dev/null
exec build-bench/bin/walkbench "$@"
