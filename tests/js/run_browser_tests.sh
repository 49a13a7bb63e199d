#!/usr/bin/env bash
# Runs page tests that need a real browser engine: Debian's Chromium driven by playwright-core.
#   tests/js/run_browser_tests.sh loader/loader.test.mjs
# Installs Chromium when it is missing and this runs as root. Exits with 77 (CTest's "skipped")
# only when Chromium is still not there after that; any other trouble is a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
chromium=${ZANTO_CHROMIUM:-/usr/bin/chromium}

install_chromium() {
  [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null || return 1
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends chromium >/dev/null 2>&1 && return 0
  apt-get update -qq >/dev/null 2>&1 &&
    apt-get install -y -qq --no-install-recommends chromium >/dev/null 2>&1
}

cd "$here"
# Several page tests may start at once: one installs, the others wait for it.
exec 9<package-lock.json
flock 9
if [ ! -x "$chromium" ]; then
  install_chromium || true
  if [ ! -x "$chromium" ]; then
    echo "Chromium is not installed at $chromium and could not be installed: skipped"
    exit 77
  fi
fi
if [ ! -f node_modules/playwright-core/package.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
flock -u 9
exec 9<&-
ZANTO_CHROMIUM="$chromium" exec node --test "$@"
