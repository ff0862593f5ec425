#!/usr/bin/env python3
"""Runs clang-tidy on the project's sources whose inputs changed since they last passed.

A file's verdict is kept under a key made of the file, every project header it includes (followed
through the headers themselves), its compile command, the .clang-tidy file, the clang-tidy version
and this script. A file is checked again only when its key has no passing verdict; findings are
never kept, so a file with findings fails every run until it is mended.

tidy_changed.py --build BUILD --source SOURCE [--jobs N] [--clang-tidy PROGRAM] [REGEX]
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

INCLUDE = re.compile(rb'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def arguments_of(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def include_dirs(arguments, directory):
    """The -I, -iquote and -isystem folders of a compile command, in the compiler's order."""
    quoted, searched = [], []
    i = 0
    while i < len(arguments):
        argument = arguments[i]
        for flag, into in (("-iquote", quoted), ("-isystem", searched), ("-I", searched)):
            if argument == flag and i + 1 < len(arguments):
                into.append(arguments[i + 1])
                i += 1
                break
            if argument.startswith(flag) and len(argument) > len(flag):
                into.append(argument[len(flag):])
                break
        i += 1
    return [os.path.normpath(os.path.join(directory, d)) for d in quoted + searched]


def project_includes(source, folders, roots):
    """Every file under roots that source includes, directly or through other such files."""
    found, pending = set(), [source]
    while pending:
        current = pending.pop()
        try:
            with open(current, "rb") as handle:
                text = handle.read()
        except OSError:
            continue
        for form, name in INCLUDE.findall(text):
            name = os.fsdecode(name)
            candidates = ([os.path.dirname(current)] if form == b'"' else []) + folders
            for folder in candidates:
                path = os.path.normpath(os.path.join(folder, name))
                if os.path.isfile(path):
                    # The compiler takes the first file found; one outside the project ends the
                    # search, as a system header does.
                    if any(path.startswith(root + os.sep) for root in roots) and path not in found:
                        found.add(path)
                        pending.append(path)
                    break
    return found


def file_digest(path):
    with open(path, "rb") as handle:
        return hashlib.sha256(handle.read()).hexdigest()


def verdict_key(entry, common, roots):
    directory = entry["directory"]
    source = os.path.normpath(os.path.join(directory, entry["file"]))
    arguments = arguments_of(entry)
    key = hashlib.sha256(common)
    key.update(("\0".join(arguments) + "\0" + directory).encode())
    for path in sorted(project_includes(source, include_dirs(arguments, directory), roots) | {source}):
        key.update(b"\0" + path.encode() + b"\0" + file_digest(path).encode())
    return key.hexdigest()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--clang-tidy", default="clang-tidy")
    parser.add_argument("pattern", nargs="?", default=r".*\.cpp$")
    options = parser.parse_args()

    build = os.path.realpath(options.build)
    source = os.path.realpath(options.source)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as handle:
        entries = json.load(handle)
    pattern = re.compile(options.pattern)
    entries = [e for e in entries
               if pattern.search(os.path.normpath(os.path.join(e["directory"], e["file"])))]
    if not entries:
        print("no file matches " + options.pattern, file=sys.stderr)
        return 1

    version = subprocess.run([options.clang_tidy, "--version"], capture_output=True, check=True).stdout
    common = hashlib.sha256(version)
    for path in (os.path.join(source, ".clang-tidy"), os.path.abspath(__file__)):
        common.update(file_digest(path).encode())
    common = common.digest()

    verdicts = os.path.join(build, "tidy-verdicts")
    os.makedirs(verdicts, exist_ok=True)
    roots = [source, build]
    keys = {e["file"]: verdict_key(e, common, roots) for e in entries}
    due = []
    for entry in entries:
        mark = os.path.join(verdicts, keys[entry["file"]])
        if os.path.exists(mark):
            os.utime(mark)  # in use, so kept
        else:
            due.append(entry)

    def check(entry):
        run = subprocess.run([options.clang_tidy, "-p", build, "--quiet", entry["file"]],
                             capture_output=True, text=True)
        # Warnings are errors here, but a finding fails the file whichever way it is reported.
        passed = run.returncode == 0 and "warning:" not in run.stdout and "error:" not in run.stdout
        # clang-tidy's counts of the warnings it found in system headers and left out.
        notes = re.compile(r"^(\d+ warnings? generated\.|Suppressed \d+ warnings.*|Use -header-filter.*)$")
        errors = "".join(line for line in run.stderr.splitlines(True) if not notes.match(line.strip()))
        return entry, passed, run.stdout + errors

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for entry, passed, output in pool.map(check, due):
            if passed:
                with open(os.path.join(verdicts, keys[entry["file"]]), "w", encoding="utf-8") as mark:
                    mark.write(entry["file"] + "\n")
            else:
                failed += 1
                print(output, end="")
    # Verdicts unused for a fortnight are dropped, so the folder does not grow for good; younger
    # ones stay, so going back to an earlier state of a file costs no check.
    for name in os.listdir(verdicts):
        mark = os.path.join(verdicts, name)
        if time.time() - os.path.getmtime(mark) > 14 * 24 * 3600:
            os.remove(mark)

    print(f"clang-tidy: {len(due)} of {len(entries)} files checked, {failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
