#!/usr/bin/env bash
# Layers include downwards only. Includes are named from the repository root ("framework/core/app.h")
# and each target reaches only the headers of what it links (cmake/include_roots.cmake); this check
# is what says which way the links may go: it fails, naming each line, when a rule below is broken.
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

# The program's layers. src/base/ lies below every feature and includes none; startup/, the
# composition root, includes every feature; main*.cpp include startup/ alone. Every other unit
# includes, besides itself and the base, only the units its row puts below it: a sideways or
# upward include fails, and so does a folder the table does not name.
declare -A below=(
  [base]=''
  [loader]=''
  [settings]=''
  [updates]=''
  [install]=''
  [auth/service]=''
  [auth/outbox]='auth/service'
  [main_window]='loader settings'
  [auth]='auth/service auth/outbox main_window'
  [quick_ask]='main_window'
  [menu]='updates'
  [tray]='main_window quick_ask updates'
  [deep_links]='auth main_window'
  [commands]='main_window quick_ask settings tray'
)

# The unit a path under src/ belongs to: the longest folder of the table that holds it; startup
# and main for the composition root and the programs' main files; "?" for a folder not named.
unit_of() {
  local path=$1 unit='' key
  case $path in
    startup/*) echo startup; return ;;
    */*) ;;
    *) echo main; return ;;
  esac
  for key in "${!below[@]}"; do
    if [[ $path == "$key"/* && ${#key} -gt ${#unit} ]]; then
      unit=$key
    fi
  done
  echo "${unit:-?}"
}

# The table itself must be a hierarchy: no unit below itself through others.
if ! for unit in "${!below[@]}"; do
  for lower in ${below[$unit]}; do echo "$lower $unit"; done
  echo "$unit $unit"
done | tsort >/dev/null 2>&1; then
  echo "the layer table of src/ has a loop"
  status=1
fi

if [[ -d src ]]; then
  while IFS=: read -r file line text; do
    header=${text#*\"src/}
    header=${header%%\"*}
    from=$(unit_of "${file#src/}")
    to=$(unit_of "$header")
    if [[ $from == '?' || $to == '?' ]]; then
      echo "the layer table of src/ names no folder for $file or src/$header:"
      echo "$file:$line:$text"
      status=1
      continue
    fi
    [[ $to == "$from" || $to == base || $from == startup ]] && continue
    if [[ $from == main ]]; then
      [[ $to == startup ]] && continue
    elif [[ $from != base && " ${below[$from]} " == *" $to "* ]]; then
      continue
    fi
    echo "src/$from must not include src/$to:"
    echo "$file:$line:$text"
    status=1
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"src/' \
             --include='*.cpp' --include='*.h' --include='*.in' src)
fi
exit "$status"
