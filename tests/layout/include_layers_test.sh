#!/usr/bin/env bash
# The layer check against small trees: each case writes one file with one include into an empty
# tree and expects the check to pass or to fail naming that file.
set -uo pipefail
check=${1:?usage: include_layers_test.sh path/to/check_include_layers.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# expect FILE INCLUDE: pass|fail
cases=(
  'pass src/menu/menu_events.cpp src/updates/spawn_update_check.h'
  'pass src/tray/tray_events.cpp src/quick_ask/quick_ask_window.h'
  'pass src/tray/tray_menu.cpp src/base/window_names.h'
  'pass src/startup/setup.cpp src/tray/build_tray.h'
  'pass src/auth/auth_commands.h src/auth/service/auth_service.h'
  'pass src/main.cpp src/startup/app_main.h'
  'fail src/tray/tray_menu.cpp src/menu/app_menu.h'
  'fail src/updates/update_check.cpp src/menu/menu_events.h'
  'fail src/main_window/helpers.cpp src/quick_ask/quick_ask_window.h'
  'fail src/base/caller_guards.cpp src/loader/probe.h'
  'fail src/auth/app_sign_in_site.cpp src/startup/app_main.h'
  'fail src/auth/service/auth_config.cpp src/auth/auth_commands.h'
  'fail src/main.cpp src/menu/app_menu.h'
  'fail src/new_feature/thing.cpp src/base/window_names.h'
  'fail src/menu/app_menu.cpp src/new_feature/thing.h'
  'fail framework/core/app.cpp src/base/window_names.h'
)
for entry in "${cases[@]}"; do
  read -r expected file header <<<"$entry"
  tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '#include "%s"\n' "$header" >"$tree/$file"
  output=$("$check" "$tree" 2>&1)
  status=$?
  if [[ $expected == pass && $status -ne 0 ]]; then
    echo "FAIL: $file including $header was refused:"
    echo "$output"
    failures=$((failures + 1))
  elif [[ $expected == fail && ($status -eq 0 || $output != *"$file:1:"*) ]]; then
    echo "FAIL: $file including $header was let through (status $status):"
    echo "$output"
    failures=$((failures + 1))
  fi
done
[[ $failures -eq 0 ]] && echo "all ${#cases[@]} cases as expected"
exit $((failures > 0))
