#!/usr/bin/env bash
# Installs what is missing, builds the host and the plug-in, and opens the search window in the
# stand-in host. Arguments go to the host (see: build/bin/filesearch-host --help).
set -eu
cd "$(dirname "$0")/.."

# Without a display Qt would abort once everything is built: say so before the build instead.
display=yes
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  display=
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): building only; to run on a virtual one: xvfb-run -a bash scripts/run.sh, or without any: QT_QPA_PLATFORM=offscreen bash scripts/run.sh" >&2
fi

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target filesearch-host filesearch
[ -n "$display" ] || exit 1
exec build/bin/filesearch-host --open "$@"
