#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs them.
# Usage: tools/fuzz.sh            each target for QB_FUZZ_RUNS runs (20000), as the test suite does
#        tools/fuzz.sh SECONDS    each target for that long (600 for the ten-minute runs)
# Fails, saying why, where clang cannot build libFuzzer targets (tools/setup.sh installs clang and
# its fuzzer runtime, libclang-rt-dev).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
if [ $# -gt 1 ] || { [ $# -eq 1 ] && ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; }; then
  echo "usage: tools/fuzz.sh [SECONDS]   (SECONDS: a whole number of seconds, at least 1)" >&2
  exit 2
fi

probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! command -v clang++ >/dev/null || ! clang++ -fsanitize=fuzzer,address "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "fuzz: clang with libFuzzer is not available here (clang and libclang-rt-dev, see tools/setup.sh);" \
    "the fuzz targets cannot be built" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQB_FUZZ=ON -DQB_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy ASAN_OPTIONS=detect_leaks=1
if [ $# -eq 0 ]; then
  (cd "$build" && ctest --output-on-failure -j "$(nproc)")
  exit
fi
seconds="$1"
status=0
for target in "$build"/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  name="${name#fuzz_}"
  mkdir -p "$build/fuzz-corpus/$name"
  echo "fuzz: $name for $seconds s"
  (cd "$build" && "$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 -print_final_stats=1 \
    "$build/fuzz-corpus/$name" "$root/tests/fuzz/$name") >"$build/fuzz-$name.log" 2>&1 || {
    echo "fuzz: $name found a fault; see $build/fuzz-$name.log"
    status=1
  }
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/fuzz-$name.log" | sed "s/^/  /" || true
done
exit $status
