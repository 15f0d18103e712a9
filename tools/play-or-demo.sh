#!/usr/bin/env bash
# Starts the built game in a window when a display is there, else runs the headless demo script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/quillonbergstead"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
out="$root/build/demo"
rm -rf "$out"
mkdir -p "$out"
echo "No display: running the headless demo (tools/demo.script)..."
cd "$out"
status=0
"$bin" --headless --data "$out/data" --trace "$out/trace.jsonl" --script "$root/tools/demo.script" "$@" \
  2> "$out/log.txt" || status=$?
if [ "$status" -eq 0 ]; then
  echo "Demo finished. Screenshots: $out/*.png"
else
  echo "Demo failed (status $status):"
  tail -n 3 "$out/log.txt"
fi
echo "Trace: $out/trace.jsonl   Log: $out/log.txt"
exit "$status"
