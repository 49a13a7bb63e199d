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
# Each stage's wall time is printed at the end, so a slow stage shows in CI's log.
timings=()
stage() {
  local name=$1 start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  timings+=("$(printf '%-12s %4d s  %s' "$name" $((SECONDS - start)) "$([[ $rc == 0 ]] && echo ok || echo FAILED)")")
  return "$rc"
}

status=0
stage deps scripts/install-deps.sh test
stage configure cmake --preset test >/dev/null
stage build cmake --build --preset test
stage tests ctest --preset test || status=1
stage e2e tests/e2e/run_session.sh ctest --preset e2e || status=1
stage faults tests/e2e/run_session.sh ctest --preset faults || status=1
if stage tsan-config cmake --preset tsan >/dev/null && stage tsan-build cmake --build --preset tsan; then
  stage tsan ctest --preset tsan || status=1
else
  status=1
fi
stage fuzz tests/fuzz/run_fuzzers.sh 30 || status=1
printf '%s\n' "Stage times:" "${timings[@]}" "Total: $SECONDS s"
exit "$status"
