#!/usr/bin/env bash
# Installs the packages in dist/ on a fresh, minimal Debian 12 and runs the finder there: a chroot
# made with debootstrap from the Debian mirror this machine's apt uses, no build tools in it.
# Checks that apt pulls no -dev package, that the desktop entry's command opens the search window
# on the offscreen platform and ends when it is closed, and that --version prints the version of
# the installed package. Needs root; takes a few minutes. Run scripts/package.sh first.
set -eu
cd "$(dirname "$0")/.."

fail() { echo "check-install.sh: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, mount and chroot)"
debs=(dist/*.deb)
[ -e "${debs[0]}" ] || fail "no packages in dist/: run bash scripts/package.sh first"
bash scripts/install-deps.sh --chroot

suite=bookworm
# The Debian archives of this suite that apt here is configured with, for the chroot's sources.
sources=$(apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' \
  | awk -v s="$suite" '$2 == s || index($2, s "-") == 1 { print "deb " $0 }' | sort -u)
mirror=$(awk -v s="$suite" '$3 == s { print $2; exit }' <<<"$sources")
[ -n "$mirror" ] || fail "apt here has no source for $suite: see /etc/apt/sources.list.d/"
wget -q -T 30 --spider "$mirror/dists/$suite/Release" || fail "cannot reach $mirror (from /etc/apt)"

root=$(mktemp -d /var/tmp/filesearch-chroot.XXXXXX)
chmod 755 "$root" # the chroot's /, which apt's own user and the programs must be able to enter
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== debootstrap --variant=minbase $suite from $mirror"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.log" 2>&1 \
  || { tail -n 20 "$root.log" >&2; rm -f "$root.log"; fail "debootstrap failed"; }
rm -f "$root.log"
printf '%s\n' "$sources" >"$root/etc/apt/sources.list"
mount -t proc proc "$root/proc"
for tool in g++ gcc cmake make; do
  ! in_root sh -c "command -v $tool" >/dev/null || fail "the fresh system has $tool"
done

echo "== apt-get install ./*.deb"
mkdir "$root/tmp/dist"
cp "${debs[@]}" "$root/tmp/dist/"
in_root dpkg-query -W -f '${Package}\n' | sort >"$root/tmp/before"
in_root apt-get update -qq
in_root sh -c 'cd /tmp/dist && apt-get install -y -q ./*.deb' >"$root/tmp/apt.log" 2>&1 \
  || { tail -n 30 "$root/tmp/apt.log" >&2; fail "apt-get install failed"; }
in_root dpkg-query -W -f '${Package}\n' | sort | comm -13 "$root/tmp/before" - >"$root/tmp/added"
echo "apt added $(wc -l <"$root/tmp/added") packages"
if grep -- '-dev$' "$root/tmp/added"; then fail "apt pulled the -dev packages above"; fi

# What the installed packages say about themselves, not what this tree expects.
package=$(in_root dpkg-query -S /usr/bin/filesearch-host | cut -d: -f1)
version=$(in_root dpkg-query -W -f '${Version}' "$package")
entry=$(in_root dpkg-query -L "$package" | grep '^/usr/share/applications/.*\.desktop$')
command=$(sed -n 's/^Exec=//p' "$root$entry")
mkdir -m 700 "$root/tmp/runtime"
run() { in_root XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen timeout 60 "$@"; }

echo "== filesearch-host --version"
printed=$(run filesearch-host --version)
echo "$printed"
[ "$printed" = "filesearch-host $version" ] || fail "expected: filesearch-host $version"

echo "== $command (from $entry), each window closed once shown"
# shellcheck disable=SC2086 # the desktop entry's command line, split as a launcher splits it
shown=$(run $command --print-and-close-windows 2>"$root/tmp/run.err") \
  || { cat "$root/tmp/run.err" >&2; fail "the finder failed or did not end when its window closed"; }
echo "$shown"
if [ "$(grep -c . <<<"$shown")" -ne 1 ] || ! grep -q '^shown FileSearchWin ' <<<"$shown"; then
  fail "expected the search window alone"
fi
echo "OK: $package $version installed on a fresh $suite, its search window opened and closed"
