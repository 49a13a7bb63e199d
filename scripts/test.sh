#!/usr/bin/env bash
# Runs every test: unit and integration tests under AddressSanitizer and UBSan, the page tests,
# a bounded fuzzing run, and the end-to-end tests in a private X and D-Bus session.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh test

cmake --preset test >/dev/null
cmake --build --preset test
ctest --preset test

if [ -f tests/e2e/CMakeLists.txt ]; then
  cmake --preset e2e >/dev/null
  cmake --build --preset e2e
  tests/e2e/run_session.sh ctest --preset e2e
fi

if [ -x tests/fuzz/run_fuzzers.sh ]; then
  tests/fuzz/run_fuzzers.sh 30
fi
