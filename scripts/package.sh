#!/usr/bin/env bash
# Builds the Debian package into build/ with CPack and checks it: lintian
# finds no error or warning, and its control fields and contents are the
# expected ones. Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything but the path goes to standard error, so that callers can take
# the path and still show what happened.
exec 3>&1 1>&2
scripts/build.sh
(cd build && cpack -G DEB >/dev/null)
version="$(build/orlesk --version | sed -n 's/^orlesk //p')"
deb="build/orlesk_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package: $deb was not made" >&2; exit 1; }

# lintian warns that it runs as root, which is no finding about the package.
lintian --fail-on error,warning --info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
fail() { echo "package: $*" >&2; exit 1; }
[ "$(field Package)" = orlesk ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the program says $version"
[ "$(field Recommends)" = "zenity | kdialog" ] || fail "Recommends is '$(field Recommends)'"
for dep in fonts-dejavu-core libsdl2-2.0-0 libsdl2-ttf-2.0-0 libpng16-16 libfontconfig1 libc6; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$(field Depends)" || fail "Depends lacks $dep: $(field Depends)"
done
contents="$(dpkg-deb --contents "$deb")"
for path in ./usr/bin/orlesk ./usr/share/man/man1/orlesk.1.gz ./usr/share/applications/orlesk.desktop \
  ./usr/share/icons/hicolor/256x256/apps/orlesk.png ./usr/share/icons/hicolor/48x48/apps/orlesk.png \
  ./usr/share/bash-completion/completions/orlesk ./usr/share/mime/packages/orlesk.xml \
  ./usr/share/orlesk/samples/cube.3ds ./usr/share/doc/orlesk/README.md \
  ./usr/share/doc/orlesk/changelog.gz ./usr/share/doc/orlesk/copyright; do
  grep -qE " $path\$" <<<"$contents" || fail "$path is not in the package"
done
# Everything is root's, and nothing lies outside /usr.
if grep -vE '^[-d]rw[-x]r-[-x]r-[-x] root/root .* \./usr(/|$)' <<<"$contents" | grep -v ' \./$'; then
  fail "the entries above are not root's, have odd modes, or lie outside /usr"
fi
echo "$deb" >&3
