#!/usr/bin/env bash
# Installs what is missing, makes a release build with Debian's build flags, writes the Debian
# packages into dist/ and checks them: lintian (no error allowed, warnings listed), the desktop
# entry with desktop-file-validate and the metainfo files with appstreamcli.
set -eu
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --package
build="build-package"

# Debian's hardening flags, as debhelper would pass them; CMake reads no CPPFLAGS of its own.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
# The flags are read when the build folder is made: a fresh one takes today's.
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DFILESEARCH_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)

mkdir -p dist
rm -f dist/*.deb
cp "$build"/*.deb dist/

echo "== lintian"
lintian --fail-on error dist/*.deb
echo "== desktop-file-validate"
# A file to validate is the one packaged; stage the finder's files to find them.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for deb in dist/*.deb; do dpkg-deb -x "$deb" "$stage"; done
desktop-file-validate "$stage"/usr/share/applications/*.desktop
echo "== appstreamcli validate"
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.xml
echo "Packages in dist/:"
ls -1 dist/*.deb
