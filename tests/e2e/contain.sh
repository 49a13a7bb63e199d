#!/usr/bin/env bash
# Runs one end-to-end test command in a PID namespace of its own. However the test ends (passes,
# fails, crashes, or is killed at its time-out), the kernel then ends every process it started:
# the program, WebKit's web and network processes, fixture servers. Runs inside
# tests/e2e/run_session.sh, which provides the privileges.
set -euo pipefail
exec unshare --pid --mount-proc --fork --kill-child -- "$@"
