#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds.
# Usage: tools/setup.sh BUILD_DIR [extra cmake args...]
# With QB_SETUP_LOG=FILE it prints one line a step and appends the commands' own output to FILE; a
# step that fails says so, with the end of the log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: tools/setup.sh BUILD_DIR [extra cmake args...]" >&2
  exit 2
fi
build="$1"; shift
log="${QB_SETUP_LOG:-}"
run() {
  if [ -z "$log" ]; then
    "$@"
    return
  fi
  if ! "$@" >>"$log" 2>&1; then
    echo "failed: $*" >&2
    tail -n 15 "$log" | sed 's/^/  /' >&2
    echo "the whole log: $log" >&2
    exit 1
  fi
}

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
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  if [ ${#missing[@]} -eq 1 ]; then what="1 package"; else what="${#missing[@]} packages"; fi
  echo "installing $what (${missing[*]})${sudo:+ with sudo}..."
  run "${sudo[@]}" apt-get update -qq
  run "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

[ -z "$log" ] || echo "building $build/..."
run cmake -S "$root" -B "$root/$build" -G Ninja "$@" >/dev/null
run cmake --build "$root/$build" -j "$(nproc)"
