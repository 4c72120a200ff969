#!/usr/bin/env bash
# Installs the Debian package into a fresh minimal Debian 12 root with its
# dependencies from the archive, and checks it there: `orlesk --version`,
# one headless frame of an installed sample with the label font, the manual
# page, the desktop entry; then removes it and checks that nothing is left.
#
#   scripts/fresh_root_test.sh [PACKAGE.deb]    (as root; default: make it)
#
# The minimal root is made once with debootstrap and kept as a tar file in
# ${ORLESK_ROOT_CACHE:-~/.cache/orlesk}; every run starts from a new copy.
# Needs the network to reach the Debian archive (ORLESK_MIRROR).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "fresh_root_test: run as root (it mounts and chroots)" >&2; exit 1; }
deb="${1:-}"
[ -n "$deb" ] || deb="$(scripts/package.sh | tail -n 1)"
deb="$(realpath "$deb")"
mirror="${ORLESK_MIRROR:-http://deb.debian.org/debian}"
cache="${ORLESK_ROOT_CACHE:-$HOME/.cache/orlesk}"
base="$cache/bookworm-minbase.tar"

if [ ! -f "$base" ]; then
  echo "== making the minimal Debian 12 root once ($base)"
  mkdir -p "$cache"
  tmp="$(mktemp -d "$cache/debootstrap.XXXXXX")"
  chmod 755 "$tmp"  # the root's "/": apt's own user must pass it
  debootstrap --variant=minbase bookworm "$tmp" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/debootstrap.log" >&2; rm -rf "$tmp"; exit 1; }
  tar -C "$tmp" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$tmp"
fi

root="$(mktemp -d /tmp/orlesk-root.XXXXXX)"
cleanup() {
  for m in dev/pts dev proc sys; do mountpoint -q "$root/$m" && umount -l "$root/$m"; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
chmod 755 "$root"
tar -C "$root" -xf "$base"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"; }

echo "== apt install ./$(basename "$deb") in a fresh root"
in_root apt-get update -qq
# Recommends (a file dialog) are left out: a headless run never asks.
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >/dev/null
in_root orlesk --version

echo "== one headless frame of an installed sample"
in_root sh -c 'cd /tmp && printf "key Space\nscreenshot /tmp/frame.png\n" |
  orlesk --headless --seed 1 --script - /usr/share/orlesk/samples/cube.3ds 2>/tmp/stderr'
[ ! -s "$root/tmp/stderr" ] || { echo "orlesk said:"; cat "$root/tmp/stderr"; exit 1; }
file "$root/tmp/frame.png" | grep -q "PNG image data, 1280 x 954" || { file "$root/tmp/frame.png"; exit 1; }
echo "frame.png: $(file -b "$root/tmp/frame.png")"

echo "== the manual page and the desktop entry"
in_root apt-get install -y -qq --no-install-recommends man-db desktop-file-utils >/dev/null
in_root man -P cat orlesk 2>/dev/null | grep -q "HEADLESS SCRIPTS" || { echo "man orlesk failed"; exit 1; }
in_root desktop-file-validate /usr/share/applications/orlesk.desktop

echo "== apt remove leaves nothing behind"
files="$(dpkg-deb --contents "$deb" | awk '{print substr($6, 2)}' | grep -v '/$')"
in_root apt-get remove -y -qq orlesk >/dev/null
left=""
for f in $files; do [ ! -e "$root$f" ] || left+=" $f"; done
# man keeps the page it formatted in its own cache, which its daily job
# expires: that is man-db's file, not the package's.
left+="$(cd "$root" && find usr etc var -xdev -name '*orlesk*' -not -path 'var/cache/man/*' \
  -printf ' /%p' 2>/dev/null)"
[ -z "$left" ] || { echo "left after apt remove:$left"; exit 1; }
in_root sh -c '! dpkg-query -W -f="\${Status}\n" orlesk 2>/dev/null | grep -q "ok installed"'
echo "fresh root: installed, ran and removed $(basename "$deb")"
