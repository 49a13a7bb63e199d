#!/usr/bin/env bash
# Builds the shell (release) and starts it on this desktop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" build
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target zanto-desktop
exec "$root/build/release/src/zanto-desktop" "$@"
