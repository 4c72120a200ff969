#!/usr/bin/env bash
# Installs the build into a temporary root (DESTDIR) and uses only what was
# installed there: the program renders an installed sample headless, the
# desktop entry and the ASC type validate, the manual page renders without
# a warning, and bash completes the options from the installed program.
# Usage: installed_program.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
src="$2"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"
bin="$usr/bin/orlesk"

for f in bin/orlesk share/man/man1/orlesk.1.gz share/applications/orlesk.desktop \
  share/icons/hicolor/256x256/apps/orlesk.png share/icons/hicolor/16x16/apps/orlesk.png \
  share/bash-completion/completions/orlesk share/mime/packages/orlesk.xml \
  share/orlesk/samples/cube.3ds share/orlesk/samples/octahedron.asc \
  share/doc/orlesk/README.md share/doc/orlesk/changelog.gz share/doc/orlesk/copyright; do
  [ -e "$usr/$f" ] || { echo "not installed: /usr/$f"; exit 1; }
done
# The program holds no path into the source or build folder.
for dir in "$src" "$build"; do
  if objcopy -O binary --only-section=.rodata "$bin" /dev/stdout | grep -qaF "$(realpath "$dir")"; then
    echo "the installed program names $dir"
    exit 1
  fi
done

cd "$root"
printf 'key Space\nscreenshot frame.png\nstate state.txt\n' |
  "$bin" --headless --screen 640x480 --seed 1 --script - "$usr/share/orlesk/samples/octahedron.asc"
file frame.png | grep -q "PNG image data, 640 x 410" || { file frame.png; exit 1; }
grep -qx "RenderMode 2" state.txt || { echo "the installed program's state:"; cat state.txt; exit 1; }
"$bin" --version | grep -qx "orlesk [0-9.]*"
# Other formats go through the helper installed in libexec/orlesk/.
[ -x "$usr/libexec/orlesk/orlesk-import" ] || { echo "not installed: /usr/libexec/orlesk/orlesk-import"; exit 1; }
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >triangle.obj
printf 'state imported.txt\n' | "$bin" --headless --script - triangle.obj
grep -qx "modelFileKind 2" imported.txt || { echo "the installed program's import:"; cat imported.txt; exit 1; }

desktop-file-validate "$usr/share/applications/orlesk.desktop"
grep -qx 'Exec=orlesk %f' "$usr/share/applications/orlesk.desktop"
mkdir -p mime/packages
cp "$usr/share/mime/packages/orlesk.xml" mime/packages/
XDG_DATA_DIRS="$root" update-mime-database "$root/mime"
[ -f mime/model/x-3d-studio-ascii.xml ] || { echo "the ASC type was not taken"; exit 1; }

# groff's warnings on stderr, rendered as man would show it.
warnings="$(MANWIDTH=80 man --warnings -E UTF-8 -l "$usr/share/man/man1/orlesk.1.gz" 2>&1 >/dev/null)"
[ -z "$warnings" ] || { echo "the manual page: $warnings"; exit 1; }

completion=/usr/share/bash-completion/bash_completion
if [ -f "$completion" ]; then
  words="$(PATH="$usr/bin:$PATH" bash -c '
    source "$1" && source "$2"
    COMP_WORDS=(orlesk --thr); COMP_CWORD=1; COMP_LINE="orlesk --thr"; COMP_POINT=${#COMP_LINE}
    _orlesk orlesk --thr orlesk; echo "${COMPREPLY[*]}"
    unset COMPREPLY
    COMP_WORDS=(orlesk --screen ""); COMP_CWORD=2; COMP_LINE="orlesk --screen "; COMP_POINT=${#COMP_LINE}
    _orlesk orlesk "" --screen; echo "${COMPREPLY[*]}"' _ "$completion" \
    "$usr/share/bash-completion/completions/orlesk")"
  [ "$(sed -n 1p <<<"$words")" = "--threads" ] || { echo "completion of --thr: $words"; exit 1; }
  grep -q "640x480" <<<"$(sed -n 2p <<<"$words")" || { echo "completion after --screen: $words"; exit 1; }
fi
echo "installed and ran from $root"
