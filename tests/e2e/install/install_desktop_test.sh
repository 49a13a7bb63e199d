#!/usr/bin/env bash
# install_desktop_test.sh REPOSITORY BUILD_DIR: installs the GTK program built in BUILD_DIR with
# scripts/install-desktop.sh into temporary prefixes and a temporary home, checks the desktop
# registration with the desktop's own tools, opens a zanto-desktop: link with xdg-open and finds
# the installed program running with that link, then uninstalls and checks nothing is left.
set -euo pipefail

repository="$1"
build_dir="$2"
install_script="$repository/scripts/install-desktop.sh"
link='zanto-desktop://open?path=/x'

failures=0
check() { # DESCRIPTION COMMAND...: runs COMMAND, reports and counts a failure
  local description="$1"
  shift
  if "$@"; then
    echo "ok: $description"
  else
    echo "FAILED: $description" >&2
    failures=$((failures + 1))
  fi
}

[[ -n "${DISPLAY:-}" ]] || {
  echo "FAILED: no display; run inside tests/e2e/run_session.sh" >&2
  exit 1
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/install-e2e.XXXXXX")
launched=()
cleanup() {
  for pid in "${launched[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home"
export XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$HOME"

listing() { (cd "$scratch" && find . -path ./logs -prune -o -printf '%y %p\n' | sort); }
mkdir -p "$scratch/logs"
before=$(listing)

# The process started from PROGRAM with LINK as its last argument; waits (bounded) for it.
find_launched() { # PROGRAM LINK
  local proc
  for _ in $(seq 1 300); do
    for proc in /proc/[0-9]*; do
      [[ "$(readlink "$proc/exe" 2>/dev/null)" == "$1" ]] || continue
      if [[ "$(tr '\0' '\n' <"$proc/cmdline" 2>/dev/null | tail -n 1)" == "$2" ]]; then
        echo "${proc#/proc/}"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

quietly() { "$@" >"$scratch/logs/command.log" 2>&1 || { cat "$scratch/logs/command.log" >&2; return 1; }; }

is_default_handler() {
  [[ "$(xdg-mime query default x-scheme-handler/zanto-desktop)" == zanto-desktop.desktop ]]
}

check_one_version_installed() { # PREFIX
  local names
  names=$(find "$1/lib/zanto-desktop" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
  [[ "$names" =~ ^\.created-by-install\ \.lock\ 1\.0\.0(~1)?\ current\ $ ]] || {
    echo "install root holds: $names" >&2
    return 1
  }
}

# DESKTOP: "" uses xdg-open's own launcher (it runs the program and waits for it); GNOME makes
# xdg-open hand over to gio, GLib's desktop-entry launcher.
run_case() { # NAME PREFIX DESKTOP
  local name="$1" prefix="$2"
  echo "== $name"
  if [[ -n "$3" ]]; then export XDG_CURRENT_DESKTOP="$3"; else unset XDG_CURRENT_DESKTOP; fi

  check "$name: install" quietly "$install_script" --prefix "$prefix" --build-dir "$build_dir"
  check "$name: install again over it" \
    quietly "$install_script" --prefix "$prefix" --build-dir "$build_dir"
  check "$name: one complete version installed" check_one_version_installed "$prefix"
  check "$name: the .desktop file validates" \
    desktop-file-validate "$XDG_DATA_HOME/applications/zanto-desktop.desktop"
  check "$name: the .desktop file validates in the prefix" \
    desktop-file-validate "$prefix/share/applications/zanto-desktop.desktop"
  check "$name: xdg-mime names it the default handler" is_default_handler

  xdg-open "$link" >"$scratch/logs/opener.log" 2>&1 &
  local opener=$! pid=""
  launched+=("$opener")
  local program
  program=$(readlink -f "$prefix/bin/zanto-desktop")
  if pid=$(find_launched "$program" "$link"); then
    echo "ok: $name: xdg-open started $program with the link (pid $pid)"
    kill "$pid"
    for _ in $(seq 1 300); do [[ -e "/proc/$pid" ]] || break; sleep 0.1; done
  else
    echo "FAILED: $name: no process of $program with the link" >&2
    cat "$scratch/logs/opener.log" >&2
    failures=$((failures + 1))
  fi
  wait "$opener" 2>/dev/null || true
  # What the program saved while it ran (its data, and its window's place when it was ended) is
  # the user's, not the install's: uninstalling keeps it, so it is set aside before the comparison.
  rm -rf "$XDG_DATA_HOME/zanto-desktop" "$XDG_CONFIG_HOME"

  check "$name: uninstall" quietly "$install_script" --uninstall --prefix "$prefix"
  check "$name: uninstall leaves nothing behind" [ "$(listing)" == "$before" ]
  if [[ "$(listing)" != "$before" ]]; then diff <(echo "$before") <(listing) >&2 || true; fi
}

run_case "plain prefix" "$scratch/prefix" ""
run_case "prefix with spaces and quotes" "$scratch/my \"odd\" 'pre fix' \$x" GNOME
run_case "the default prefix" "$HOME/.local" ""

refuse_relative() { ! "$install_script" --prefix relative/prefix --build-dir "$build_dir"; }
check "a relative prefix is refused" refuse_relative 2>/dev/null
check "and nothing was written" [ "$(listing)" == "$before" ]

refuse_uninstall_of_nothing() {
  local status=0
  "$install_script" --uninstall --prefix "$scratch/never-installed" >"$scratch/logs/out.log" \
    2>"$scratch/logs/err.log" || status=$?
  [[ "$status" -eq 1 ]] && grep -q "Nothing is installed in $scratch/never-installed" \
    "$scratch/logs/err.log" && ! grep -q "Removed" "$scratch/logs/out.log"
}
check "uninstalling where nothing is installed says so and fails" refuse_uninstall_of_nothing
check "and nothing was written" [ "$(listing)" == "$before" ]

help_is_the_usage_text() {
  local help
  help=$("$install_script" --help)
  [[ "$help" == "Installs the desktop program for this user"* ]] &&
    ! grep -q -e '^set ' -e '^#' <<<"$help"
}
check "--help prints the usage text and no code" help_is_the_usage_text

no_display_stops_run_before_building() {
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$repository/scripts/run.sh" >"$scratch/logs/run.log" 2>&1 ||
    status=$?
  [[ "$status" -ne 0 ]] && grep -q "xvfb-run" "$scratch/logs/run.log" &&
    ! grep -q -i "build" "$scratch/logs/run.log"
}
check "scripts/run.sh without a display stops before building and says how to get one" \
  no_display_stops_run_before_building

echo "$failures failure(s)"
[[ "$failures" -eq 0 ]]
