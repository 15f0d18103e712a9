#!/usr/bin/env bash
# Builds the game and plays it: in a window where there is a display, else a short headless demo;
# with --story, the whole game headless (tools/story.script).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$root/build"
log="$root/build/setup-log.txt"
: >"$log"
echo "setting up (the whole log: build/setup-log.txt)"
QB_SETUP_LOG="$log" "$root/tools/setup.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$root/tools/play-or-demo.sh" "$@"
