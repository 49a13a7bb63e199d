#!/usr/bin/env python3
"""Packs one version folder into the Linux release package the updater installs.

    pack_linux_package.py TREE PACKAGE

PACKAGE becomes a zip of TREE's contents (bin/zanto-desktop and anything beside it): entries in
name order, Unix modes in their external attributes (the program stays executable once
unpacked), a fixed 1980-01-01 time, and every local header carrying the entry's real CRC and
sizes. The updater opens packages with libzip's consistency check, which refuses the local
headers other writers leave half filled for a trailing data descriptor (cmake -E tar does).
"""
import os
import shutil
import stat
import sys
import zipfile

FIXED_TIME = (1980, 1, 1, 0, 0, 0)


def entry_for(path, name):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    mode = os.lstat(path).st_mode
    if stat.S_ISDIR(mode):
        info.external_attr = (mode & 0xFFFF) << 16 | 0x10  # and the MS-DOS folder flag
        info.compress_type = zipfile.ZIP_STORED
    elif stat.S_ISREG(mode):
        info.external_attr = (mode & 0xFFFF) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        info.file_size = os.path.getsize(path)
    else:
        sys.exit(f"pack_linux_package: not a file or folder: {path}")
    info.create_system = 3  # Unix, so readers take the mode from the attributes
    return info


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: pack_linux_package.py TREE PACKAGE")
    tree, package = sys.argv[1], sys.argv[2]
    names = []
    for folder, folders, files in os.walk(tree):
        folders.sort()
        relative = os.path.relpath(folder, tree)
        if relative != ".":
            names.append(relative + "/")
        names.extend(os.path.normpath(os.path.join(relative, f)) for f in sorted(files))
    if not names:
        sys.exit(f"pack_linux_package: nothing to pack in {tree}")
    partial = package + ".partial"
    # The output is a seekable file, so each local header is rewritten with the final CRC and
    # sizes instead of being followed by a data descriptor.
    with zipfile.ZipFile(partial, "w") as archive:
        for name in sorted(names):
            path = os.path.join(tree, name)
            info = entry_for(path, name)
            if name.endswith("/"):
                archive.writestr(info, b"")
                continue
            with open(path, "rb") as source, archive.open(info, "w") as target:
                shutil.copyfileobj(source, target, 1024 * 1024)
    os.replace(partial, package)


if __name__ == "__main__":
    main()
