#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the normal build, then the sanitizer build.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
jobs="$(nproc)"
"$root/tools/setup.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$root/build" && ctest --output-on-failure -j "$jobs")
"$root/tools/setup.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")
