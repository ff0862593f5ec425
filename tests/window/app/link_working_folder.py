#!/usr/bin/env python3
"""Prints the working folder ("Start in") of a Windows shortcut (.lnk), or nothing when it has none."""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR = 0x1, 0x2, 0x4, 0x8, 0x10
IS_UNICODE = 0x80


def working_folder(data: bytes) -> str:
    header_size, = struct.unpack_from("<I", data, 0)
    flags, = struct.unpack_from("<I", data, 20)
    at = header_size
    if flags & HAS_ID_LIST:
        size, = struct.unpack_from("<H", data, at)
        at += 2 + size
    if flags & HAS_LINK_INFO:
        size, = struct.unpack_from("<I", data, at)
        at += size
    width = 2 if flags & IS_UNICODE else 1
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR):
        if not flags & flag:
            continue
        count, = struct.unpack_from("<H", data, at)
        at += 2
        text = data[at:at + count * width]
        at += count * width
        if flag == HAS_WORKING_DIR:
            return text.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
    return ""


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as link:
        print(working_folder(link.read()))
