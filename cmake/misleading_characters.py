#!/usr/bin/env python3
"""Writes the sorted, merged ranges of the characters a shown name escapes.

They are the controls, format characters and line and paragraph separators, every White_Space
character but the plain space, and every Default_Ignorable_Code_Point, as the Unicode data files
name them. Usage: misleading_characters.py UNICODE_FOLDER OUTPUT
"""

import pathlib
import re
import sys

LINE = re.compile(r"^([0-9A-F]{4,6})(?:\.\.([0-9A-F]{4,6}))?\s*;\s*([A-Za-z_]+)\s*(?:#|$)")


def ranges(path, wanted):
    found = []
    for line in path.read_text(encoding="utf-8").splitlines():
        match = LINE.match(line)
        if match and match.group(3) in wanted:
            first = int(match.group(1), 16)
            found.append((first, int(match.group(2) or match.group(1), 16)))
    if not found:
        sys.exit(f"{path}: none of {sorted(wanted)}")
    return found


def main():
    folder, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    found = ranges(folder / "extracted" / "DerivedGeneralCategory.txt", {"Cc", "Cf", "Zl", "Zp"})
    found += ranges(folder / "PropList.txt", {"White_Space"})
    found += ranges(folder / "DerivedCoreProperties.txt", {"Default_Ignorable_Code_Point"})
    points = set()
    for first, last in found:
        points.update(range(first, last + 1))
    points.discard(0x20)  # the plain space reads as itself
    merged = []
    for point in sorted(points):
        if merged and merged[-1][1] + 1 == point:
            merged[-1][1] = point
        else:
            merged.append([point, point])
    version = re.search(r"-(\d+\.\d+\.\d+)\.txt",
                        (folder / "PropList.txt").read_text(encoding="utf-8").split("\n", 1)[0])
    text = "// Made by cmake/misleading_characters.py from the Unicode data"
    text += f" {version.group(1)}" if version else ""
    text += "; do not edit.\n"
    text += "".join(f"{{0x{first:04X}, 0x{last:04X}}},\n" for first, last in merged)
    if not output.exists() or output.read_text(encoding="utf-8") != text:
        output.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
