#!/usr/bin/env bash
# Layers include downwards only. Includes are repo-rooted ("framework/core/app.h"), so any target
# could name any header; this check is what keeps a layer from reaching what it must not. Fails,
# naming each line, when a rule below is broken.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

status=0
# forbid FOLDER PREFIX [ALLOWED_FILE_REGEX]: no file under FOLDER includes a header under PREFIX,
# except files whose path matches ALLOWED_FILE_REGEX.
forbid() {
  local folder=$1 prefix=$2 allowed=${3:-}
  local found
  found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"${prefix}" \
    --include='*.cpp' --include='*.h' --include='*.in' "$folder" 2>/dev/null)
  if [[ -n $allowed && -n $found ]]; then
    found=$(grep -vE "^(${allowed}):" <<<"$found")
  fi
  if [[ -n $found ]]; then
    echo "${folder} must not include ${prefix}:"
    echo "$found"
    status=1
  fi
}

# The framework knows nothing of the program or of the tests.
forbid framework 'src/'
forbid framework 'tests/'
forbid src 'tests/'
# The core's private state is the core's alone.
for folder in framework/*/ src tests bench; do
  folder=${folder%/}
  [[ $folder == framework/core ]] || forbid "$folder" 'framework/core/private/'
done
# Only a program's main picks a backend; nothing else in src/ sees one.
forbid src 'framework/backends/' 'src/main[^/]*\.cpp'
# The core and the plug-ins stand on the backend interface, never on a backend; backends stand on
# the core alone, and not on each other.
forbid framework/core 'framework/backends/'
forbid framework/core 'framework/plugins/'
forbid framework/plugins 'framework/backends/'
forbid framework/backends 'framework/plugins/'
forbid framework/backends/gtk 'framework/backends/headless/'
forbid framework/backends/headless 'framework/backends/gtk/'
exit "$status"
