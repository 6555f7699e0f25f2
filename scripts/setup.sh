#!/usr/bin/env bash
# Installs what building and testing need (Debian 12 packages) and builds into build/.
# Quick when everything is already there: it only calls apt-get for packages that are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libgif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool desktop-file-utils
  dpkg-dev lintian man-db zlib1g-dev
  clang libclang-rt-14-dev clang-format
  lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32
  nodejs chromium
)
# npm comes with some builds of nodejs and is its own package in Debian's.
if ! command -v npm >/dev/null; then packages+=(npm); fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser test's driver, at the version its lockfile pins.
if ! cmp -s web/test/package-lock.json web/test/node_modules/.installed-lock.json; then
  npm ci --prefix web/test --no-audit --no-fund --loglevel=error
  cp web/test/package-lock.json web/test/node_modules/.installed-lock.json
fi

# setup.sh [BUILD_DIR [CMAKE_OPTION...] [-- TARGET...]]: everything is built unless targets are named.
build_dir=${1:-build}
shift || true
cmake_options=()
targets=()
while (($#)); do
  if [ "$1" = -- ]; then
    shift
    targets=("$@")
    break
  fi
  cmake_options+=("$1")
  shift
done
cmake -S . -B "$build_dir" -G Ninja "${cmake_options[@]}" >/dev/null
cmake --build "$build_dir" ${targets[@]:+--target "${targets[@]}"}
