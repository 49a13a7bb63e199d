#!/usr/bin/env bash
# Operating-system services belong to framework/os and the backends. Fails, naming each line,
# when the program (src/), the framework core or a plug-in includes a POSIX system header, or
# when anything above the OS layer and the backends reads an XDG variable itself.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

status=0
system_headers=$(grep -rnE '#include <(unistd\.h|fcntl\.h|sys/|pthread\.h|spawn\.h|dirent\.h|poll\.h)' \
  --include='*.cpp' --include='*.h' src framework/core framework/plugins)
if [[ -n $system_headers ]]; then
  echo "POSIX headers outside framework/os and framework/backends:"
  echo "$system_headers"
  status=1
fi
xdg_reads=$(grep -rnE 'getenv\("(XDG_|HOME")' --include='*.cpp' --include='*.h' \
  src framework/core framework/plugins)
if [[ -n $xdg_reads ]]; then
  echo "Per-user folders read outside framework/os/user_folders:"
  echo "$xdg_reads"
  status=1
fi
exit "$status"
