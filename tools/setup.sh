#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds.
# Usage: tools/setup.sh BUILD_DIR [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"; shift

packages=(build-essential cmake ninja-build pkg-config python3 git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libsqlite3-dev libcurl4-openssl-dev libjansson-dev libspng-dev libdeflate-dev libjpeg-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-dejavu-core openjdk-17-jdk-headless xvfb xauth
  espeak-ng sox lame python3-pil clang libclang-rt-dev zlib1g-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; echo "(not root: using sudo)"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake -S "$root" -B "$root/$build" -G Ninja "$@" >/dev/null
cmake --build "$root/$build" -j "$(nproc)"
