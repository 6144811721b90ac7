#!/usr/bin/env bash
# Installs, from Debian's packages, what building, running and testing need.
# Usage: scripts/install-deps.sh [--bench] [--package] [--chroot]
#   --bench adds what the benchmarks compare against and profile with: fd (a parallel finder),
#   strace and perf.
#   --package adds what scripts/package.sh needs: the Debian package tools CPack calls
#   (dpkg-shlibdeps, file) and the checkers (lintian, desktop-file-validate, appstreamcli).
#   --chroot adds debootstrap, for scripts/check-install.sh.
set -eu

packages=(cmake make g++ qtbase5-dev qtbase5-dev-tools xvfb xauth findutils libx11-dev libxtst-dev)
for option in "$@"; do
  case "$option" in
    --bench) packages+=(fd-find strace linux-perf) ;;
    --package) packages+=(dpkg-dev file gzip lintian desktop-file-utils appstream) ;;
    --chroot) packages+=(debootstrap wget) ;;
    *) echo "install-deps.sh: unknown option $option" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
  sudo=(sudo)
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
