#!/usr/bin/env bash
# Installs the desktop program for this user, or removes it again:
#
#   scripts/install-desktop.sh [--prefix DIR] [--build-dir DIR]
#   scripts/install-desktop.sh --uninstall [--prefix DIR]
#
# DIR defaults to ~/.local and must be absolute. Installing builds a release (or takes
# --build-dir, a build already configured with the GTK program), installs it into the prefix
# (a versioned folder, see cmake/linux_install.cmake), writes zanto-desktop.desktop into the
# user's applications folder and makes it the default handler of zanto-desktop: links.
# Uninstalling removes exactly that: the program, its icon, the .desktop files, the default-handler
# entry, and the folders and files the install created; the program's settings and data stay.
# Uninstalling a prefix where nothing is installed changes nothing and exits with status 1.

set -euo pipefail

die() {
  echo "install-desktop: $*" >&2
  exit 1
}

root=$(cd "$(dirname "$0")/.." && pwd)
prefix="${HOME:?HOME is not set}/.local"
build_dir=""
uninstall=0
while [[ $# -gt 0 ]]; do
  case "$1" in
  --prefix)
    [[ $# -ge 2 ]] || die "--prefix needs a folder"
    prefix="$2"
    shift 2
    ;;
  --build-dir)
    [[ $# -ge 2 ]] || die "--build-dir needs a folder"
    build_dir="$2"
    shift 2
    ;;
  --uninstall)
    uninstall=1
    shift
    ;;
  -h | --help)
    # The comment block at the top of this file, up to its first blank line.
    sed -n '2,/^$/{/^#/s/^# \{0,1\}//p}' "$0"
    exit 0
    ;;
  *) die "unknown argument: $1 (see --help)" ;;
  esac
done

[[ "$prefix" == /* ]] || die "The prefix must be an absolute path: $prefix"
[[ "$prefix" != *[[:cntrl:]]* ]] || die "The prefix must not contain control characters"
while [[ "$prefix" == */ && "$prefix" != / ]]; do prefix="${prefix%/}"; done

# As xdg-open and xdg-mime find them.
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
config_home="${XDG_CONFIG_HOME:-$HOME/.config}"
applications="$data_home/applications"
mimeapps="$config_home/mimeapps.list"
desktop_name=zanto-desktop.desktop
link_type=x-scheme-handler/zanto-desktop
install_root="$prefix/lib/zanto-desktop"
entry_point="$prefix/bin/zanto-desktop"
entry_target=../lib/zanto-desktop/current/bin/zanto-desktop
icon="$prefix/share/icons/hicolor/256x256/apps/zanto-desktop.png"
# What the install created outside the install root, so that uninstalling removes it and only it.
record="$install_root/.created-by-install"

refresh_desktop_database() { # FOLDER
  if [[ -d "$1" ]] && command -v update-desktop-database >/dev/null; then
    update-desktop-database "$1"
  fi
}

missing_folders() { # FOLDER...: each folder, and its ancestors, that do not exist yet
  local folder
  for folder in "$@"; do
    while [[ -n "$folder" && "$folder" != / && ! -e "$folder" ]]; do
      printf 'folder %s\n' "$folder"
      folder=$(dirname "$folder")
    done
  done
}

missing_files() { # FILE...
  local file
  for file in "$@"; do
    [[ -e "$file" ]] || printf 'file %s\n' "$file"
  done
}

# True when FILE holds nothing but section headers and blank lines.
holds_no_entries() {
  ! grep -qv -e '^\[.*\]$' -e '^[[:space:]]*$' "$1"
}

install_program() {
  if [[ -z "$build_dir" ]]; then
    "$root/scripts/install-deps.sh" build
    cmake --preset release -S "$root" >/dev/null
    build_dir="$root/build/release"
  fi
  [[ -f "$build_dir/CMakeCache.txt" ]] || die "Not a configured build: $build_dir"
  cmake --build "$build_dir" --target zanto-install-files

  local created
  created=$(
    missing_folders "$prefix/bin" "$prefix/lib" "$(dirname "$icon")" "$prefix/share/applications" \
      "$applications" "$config_home"
    missing_files "$mimeapps" "$applications/mimeinfo.cache" \
      "$prefix/share/applications/mimeinfo.cache"
  )

  cmake --install "$build_dir" --prefix "$prefix"
  if [[ -f "$record" ]]; then
    created=$(printf '%s\n%s\n' "$(cat "$record")" "$created")
  fi
  printf '%s\n' "$created" | grep -v '^$' | sort -u >"$record.new"
  mv -f "$record.new" "$record"

  if [[ "$applications" != "$prefix/share/applications" ]]; then
    # The prefix's own share folder is not where the desktop looks; the icon goes by its path.
    mkdir -p "$applications"
    "$build_dir/src/zanto-install-tool" desktop-entry "$applications/$desktop_name" \
      "$entry_point" "$icon"
    refresh_desktop_database "$prefix/share/applications"
  fi
  refresh_desktop_database "$applications"
  xdg-mime default "$desktop_name" "$link_type"
  echo "Installed $entry_point; it opens zanto-desktop: links."
}

# True when the prefix holds any part of an installation: the install root, the entry point, the
# icon or the prefix's .desktop file.
installed_here() {
  [[ -e "$install_root" || -L "$entry_point" || -e "$icon" ||
    -e "$prefix/share/applications/$desktop_name" ]]
}

uninstall_program() {
  installed_here || die "Nothing is installed in $prefix; nothing was removed."
  local created=""
  [[ -f "$record" ]] && created=$(cat "$record")

  if [[ -L "$entry_point" && "$(readlink "$entry_point")" == "$entry_target" ]]; then
    rm -f -- "$entry_point"
  fi
  rm -rf -- "$install_root"
  rm -f -- "$icon" "$prefix/share/applications/$desktop_name" "$applications/$desktop_name"
  refresh_desktop_database "$prefix/share/applications"
  refresh_desktop_database "$applications"

  # Only this program's default-handler line goes; the user's other choices stay.
  if [[ -f "$mimeapps" ]]; then
    awk -v line="$link_type=$desktop_name" '$0 != line && $0 != line ";"' "$mimeapps" \
      >"$mimeapps.new"
    mv -f "$mimeapps.new" "$mimeapps"
  fi

  local line path
  while IFS= read -r line; do
    path="${line#file }"
    if [[ "$line" == "file "* && -f "$path" ]] && holds_no_entries "$path"; then
      rm -f -- "$path"
    fi
  done <<<"$created"
  # Deepest folders first; one that is not empty (something else lives there) stays.
  while IFS= read -r path; do
    if [[ -n "$path" && -d "$path" ]]; then
      rmdir -- "$path" 2>/dev/null || true
    fi
  done < <(printf '%s\n' "$created" | sed -n 's/^folder //p' |
    awk '{ print gsub("/", "/"), $0 }' | sort -rn | cut -d' ' -f2-)
  echo "Removed the program from $prefix."
}

if [[ "$uninstall" -eq 1 ]]; then
  uninstall_program
else
  install_program
fi
