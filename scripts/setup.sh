#!/usr/bin/env bash
# Installs what orlesk needs to build, run and test on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libx11-dev libfontconfig-dev fonts-dejavu-core libpng-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libassimp-dev libmeshoptimizer-dev assimp-testmodels
  libegl-dev libopengl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  xvfb xauth xdotool imagemagick zenity
  desktop-file-utils shared-mime-info bash-completion man-db file binutils
  dpkg-dev lintian debootstrap
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # Another install may hold the package manager's lock: wait for it (5 min).
  # The install step waits by itself; the list update gives up at once, so
  # it is tried again for as long while its failure names the lock.
  wait_lock=(-o DPkg::Lock::Timeout=300)
  deadline=$((SECONDS + 300))
  until out="$($sudo apt-get "${wait_lock[@]}" update -qq 2>&1)"; do
    if ! grep -qi "lock" <<<"$out" || [ "$SECONDS" -ge "$deadline" ]; then
      echo "$out" >&2
      exit 1
    fi
    [ -n "${told:-}" ] || { echo "setup: waiting for the package manager's lock" >&2; told=1; }
    sleep 2
  done
  [ -z "$out" ] || echo "$out"
  $sudo apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
