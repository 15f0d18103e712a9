#!/usr/bin/env bash
# Starts the built game in a window when a display is there, else runs the headless demo script.
# With --story (first argument): the whole game headless through tools/story.script, window or not,
# its screenshots in build/demo/story/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/quillonbergstead"
script="$root/tools/demo.script"
out="$root/build/demo"
what="the demo (tools/demo.script)"
if [ "${1:-}" = "--story" ]; then
  shift
  script="$root/tools/story.script"
  out="$root/build/demo/story"
  what="the whole game (tools/story.script)"
  extra=(--strict)
elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "playing in a window (the game's log: build/game-log.txt)"
  status=0
  "$bin" "$@" 2>"$root/build/game-log.txt" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the game ended with status $status:"
    tail -n 3 "$root/build/game-log.txt"
  fi
  exit "$status"
else
  extra=()
fi
# A run starts from an empty folder of its own; the demo's folder holds the story's, which stays.
mkdir -p "$out"
find "$out" -mindepth 1 -maxdepth 1 ! -path "$root/build/demo/story" -exec rm -rf {} +
echo "running $what headless..."
cd "$out"
status=0
"$bin" --headless --data "$out/data" --trace "$out/trace.jsonl" --script "$script" "${extra[@]}" "$@" \
  2> "$out/log.txt" || status=$?
if [ "$status" -eq 0 ]; then
  echo "Finished. Screenshots: $out/*.png"
else
  echo "Failed (status $status):"
  tail -n 3 "$out/log.txt"
fi
echo "Trace: $out/trace.jsonl   Log: $out/log.txt"
exit "$status"
