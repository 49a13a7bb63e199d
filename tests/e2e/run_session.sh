#!/usr/bin/env bash
# Runs a command inside a throwaway desktop session and takes the session down afterwards:
#   Xvfb (a free display found with -displayfd, cookie authentication),
#   a private session bus (dbus-run-session),
#   gnome-keyring with an unlocked login keyring (Secret Service),
#   dunst (org.freedesktop.Notifications) and status-notifier-watcher (tray host bus name).
# XDG folders point into a temporary directory so nothing touches the user's own.
#
# The session has network and PID namespaces of its own: the fixture web app's fixed address
# (127.0.0.2:47813, compiled into the test build) cannot collide with another run on the machine,
# and when the session ends, however it ends, the kernel ends every process left in it.
# Needs root or unprivileged user namespaces, and `ip` (iproute2).
#
#   tests/e2e/run_session.sh ctest --preset e2e
#
# The command's exit status is the script's.
set -euo pipefail

if [[ $# -eq 0 ]]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

if [[ -z "${FW_SESSION_NAMESPACES:-}" ]]; then
  as_root=()
  [[ $EUID -eq 0 ]] || as_root=(--user --map-root-user)
  # --kill-child: should this script be killed, its child (the namespace's first process) goes
  # too, and with it the whole namespace.
  FW_SESSION_NAMESPACES=1 exec unshare "${as_root[@]}" --net --pid --mount-proc --fork \
    --kill-child -- bash "$0" "$@"
fi
if [[ "${1:-}" != "--inside-bus" ]]; then
  ip link set lo up
fi

wait_for_bus_name() { # NAME: waits (bounded) until NAME is owned on the session bus
  if ! gdbus wait --session --timeout 20 "$1" >/dev/null 2>&1; then
    echo "run_session: $1 did not appear on the session bus" >&2
    return 1
  fi
}

if [[ "${1:-}" == "--inside-bus" ]]; then
  # Second stage, on the private session bus.
  shift
  pids=()
  cleanup_inner() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  }
  trap cleanup_inner EXIT

  # The password only protects a keyring inside the temporary folder.
  printf '%s' "fw-session-keyring" |
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  pids+=($!)
  dunst >/dev/null 2>&1 &
  pids+=($!)
  status-notifier-watcher >/dev/null 2>&1 &
  pids+=($!)
  wait_for_bus_name org.freedesktop.secrets
  wait_for_bus_name org.freedesktop.Notifications
  wait_for_bus_name org.kde.StatusNotifierWatcher

  status=0
  "$@" || status=$?
  exit "$status"
fi

session_dir="$(mktemp -d "${TMPDIR:-/tmp}/fw-session.XXXXXX")"
chmod 700 "$session_dir"
xvfb_pid=""
cleanup() {
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$session_dir"
}
trap cleanup EXIT

mkdir -p "$session_dir"/{runtime,config,data,cache}
chmod 700 "$session_dir/runtime"
cookie="$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')"
touch "$session_dir/server.auth" "$session_dir/client.auth"
xauth -q -f "$session_dir/server.auth" add :0 . "$cookie"

Xvfb -displayfd 3 -auth "$session_dir/server.auth" -nolisten tcp -screen 0 1280x800x24 \
  3>"$session_dir/display" >"$session_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
  [[ -s "$session_dir/display" ]] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "run_session: Xvfb failed to start:" >&2
    cat "$session_dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
display_number="$(tr -dc '0-9' <"$session_dir/display")"
if [[ -z "$display_number" ]]; then
  echo "run_session: Xvfb reported no display" >&2
  exit 1
fi
xauth -q -f "$session_dir/client.auth" add ":$display_number" . "$cookie"

export DISPLAY=":$display_number"
export XAUTHORITY="$session_dir/client.auth"
export XDG_RUNTIME_DIR="$session_dir/runtime"
export XDG_CONFIG_HOME="$session_dir/config"
export XDG_DATA_HOME="$session_dir/data"
export XDG_CACHE_HOME="$session_dir/cache"
export XDG_SESSION_TYPE=x11
export GDK_BACKEND=x11
export NO_AT_BRIDGE=1
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export LIBGL_ALWAYS_SOFTWARE=1
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

status=0
dbus-run-session -- bash "$0" --inside-bus "$@" || status=$?
exit "$status"
