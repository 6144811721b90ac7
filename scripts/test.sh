#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# Usage: scripts/test.sh [--sanitize | --tsan]
#   --sanitize: AddressSanitizer, UBSan and leak checks, in build-sanitize
#   --tsan: ThreadSanitizer on the walk engine and its tests only, in build-tsan
set -eu
cd "$(dirname "$0")/.."

build=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  options=(-DCMAKE_BUILD_TYPE=Debug -DFILESEARCH_SANITIZE=ON)
elif [ "${1:-}" = "--tsan" ]; then
  build=build-tsan
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILESEARCH_TSAN=ON)
fi

bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs"
