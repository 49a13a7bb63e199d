#!/usr/bin/env bash
# Builds the shell (release) and starts it on this desktop. The display is checked first, so a
# session without one stops at once instead of after the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

no_display() {
  echo "run.sh: $1" >&2
  echo "Run it from a desktop session, or under a virtual X server: xvfb-run -a $0" >&2
  exit 1
}
if [[ -n "${WAYLAND_DISPLAY:-}" ]]; then
  socket="$WAYLAND_DISPLAY"
  [[ "$socket" == /* ]] || socket="${XDG_RUNTIME_DIR:-}/$socket"
  [[ -S "$socket" ]] || no_display "the Wayland display $WAYLAND_DISPLAY is not there"
elif [[ -n "${DISPLAY:-}" ]]; then
  # A local X display (":N" or ":N.S") listens on a socket file or an abstract socket of that
  # name; a remote one cannot be checked here.
  if [[ "$DISPLAY" =~ ^:([0-9]+)(\.[0-9]+)?$ ]]; then
    x_socket="/tmp/.X11-unix/X${BASH_REMATCH[1]}"
    if [[ ! -S "$x_socket" ]] && ! grep -q "${x_socket}\$" /proc/net/unix 2>/dev/null; then
      no_display "the X display $DISPLAY is not there"
    fi
  fi
else
  no_display "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"
fi

"$root/scripts/install-deps.sh" build
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target zanto-desktop
exec "$root/build/release/src/zanto-desktop" "$@"
