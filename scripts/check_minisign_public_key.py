#!/usr/bin/env python3
"""Checks that a text is the base64 of a minisign public-key file, as the updater reads one.

    python3 scripts/check_minisign_public_key.py TEXT

Exits 0 when it is; otherwise prints why on standard error and exits 1. The rules are the
updater's own (framework/plugins/updater/minisign_key.cpp): at most 16384 characters of standard
base64 with padding; decoded, exactly two non-empty lines, each ending in a line feed (a carriage
return before it is dropped; the last may lack it), the first an untrusted comment, the second
the base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 key.
"""
import base64
import binascii
import sys

MAX_TEXT = 16 * 1024
KEY_LINE_BYTES = 2 + 8 + 32


def decode(text: str) -> bytes:
    return base64.b64decode(text.encode("ascii"), validate=True)


def lines_of(data: bytes) -> list[bytes]:
    lines = []
    while data:
        end = data.find(b"\n")
        line, data = (data, b"") if end < 0 else (data[:end], data[end + 1:])
        if line.endswith(b"\r"):
            line = line[:-1]
        if not line:
            raise ValueError("it has an empty line")
        lines.append(line)
    return lines


def problem(text: str) -> str | None:
    if len(text) > MAX_TEXT:
        return f"it is longer than {MAX_TEXT} characters"
    try:
        data = decode(text)
    except (binascii.Error, UnicodeEncodeError, ValueError):
        return "it is not standard base64"
    try:
        lines = lines_of(data)
    except ValueError as error:
        return f"its decoded text is not a minisign key file: {error}"
    if len(lines) != 2:
        return f"its decoded text has {len(lines)} lines, not a comment line and a key line"
    if not lines[0].startswith(b"untrusted comment: "):
        return "its first line is not an untrusted comment"
    try:
        key = decode(lines[1].decode("ascii"))
    except (binascii.Error, UnicodeDecodeError, UnicodeEncodeError, ValueError):
        return "its key line is not base64"
    if len(key) != KEY_LINE_BYTES:
        return f"its key line holds {len(key)} bytes, not {KEY_LINE_BYTES}"
    if not key.startswith(b"Ed"):
        return "its key line is not an Ed25519 minisign key"
    return None


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: check_minisign_public_key.py TEXT", file=sys.stderr)
        return 2
    why = problem(sys.argv[1])
    if why:
        print(why, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
