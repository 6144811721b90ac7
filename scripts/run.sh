#!/usr/bin/env bash
# Installs what is missing, builds, and opens the search window in the stand-in host.
set -eu
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
exec build/bin/filesearch-host --open "$@"
