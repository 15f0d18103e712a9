#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the normal build, then the sanitizer build (with
# the monkey and the bounded fuzz runs), then a plain Release build of the game. Warnings are
# errors in all of them.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
jobs="$(nproc)"
"$root/tools/setup.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_WERROR=ON
(cd "$root/build" && ctest --output-on-failure -j "$jobs")
"$root/tools/setup.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON -DQB_WERROR=ON
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")
"$root/tools/fuzz.sh"
# A user's plain optimised build of the game compiles cleanly.
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_WERROR=ON -DQB_BENCH=OFF >/dev/null
cmake --build "$root/build-release" -j "$jobs" --target quillonbergstead
# The 32-bit build with the sanitizers: i386, run here with its own sysroot's libraries (tools/cross.sh;
# the sysroot is kept in ~/.cache between runs).
"$root/tools/cross.sh" i386 sanitize
