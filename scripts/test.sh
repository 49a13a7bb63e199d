#!/usr/bin/env bash
# Runs every test from one build tree (the test preset: sanitizers, test-only hooks, the headless
# program and the GTK program pointed at local fixtures):
#   unit, integration and page tests;
#   the end-to-end tests, in a private X, D-Bus, keyring and network session;
#   the fault tier: the real program under a broken desktop, in such a session too;
#   the tests of the headless program's shared state (outboxes, the update slot, the
#   single-instance plug-in, dispatch, the run time and its end) under ThreadSanitizer, in a tree
#   of its own that builds only their targets;
#   a bounded fuzzing run (a clang tree that builds only the fuzz targets).
# Every stage runs; the status is non-zero when any failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh test

cmake --preset test >/dev/null
cmake --build --preset test

status=0
ctest --preset test || status=1
tests/e2e/run_session.sh ctest --preset e2e || status=1
tests/e2e/run_session.sh ctest --preset faults || status=1
cmake --preset tsan >/dev/null
if cmake --build --preset tsan; then
  ctest --preset tsan || status=1
else
  status=1
fi
tests/fuzz/run_fuzzers.sh 30 || status=1
exit "$status"
