#!/usr/bin/env bash
# Starts the built game in a window when a display is there, else runs the headless demo script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/quillonbergstead"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
out="$root/build/demo"
mkdir -p "$out"
echo "No display: running the headless demo (screenshots and trace in $out)"
cd "$out"
exec "$bin" --headless --data "$out/data" --trace "$out/trace.jsonl" --script "$root/tools/demo.script" "$@"
