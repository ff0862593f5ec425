#!/usr/bin/env bash
# Fails when a program's RPATH or RUNPATH has an entry that the loader reads against the current
# folder: an empty one or a relative one ($ORIGIN, the program's own folder, is allowed). Started
# in a folder of downloaded logs, such a program would load the libraries found there.
# Usage: check_runpath.sh FILE|FOLDER...   (a folder: every ELF executable under it)
set -euo pipefail

programs=()
for argument in "$@"; do
    if [ -d "$argument" ]; then
        while IFS= read -r -d '' file; do
            # ELF files only: the build also holds scripts.
            [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] && programs+=("$file")
        done < <(find "$argument" -type f -perm -u+x -print0)
    else
        programs+=("$argument")
    fi
done
[ ${#programs[@]} -gt 0 ] || { echo "check_runpath.sh: no program found in $*" >&2; exit 1; }

bad=0
for program in "${programs[@]}"; do
    # "0x... (RUNPATH)  Library runpath: [a:b]" and the same for RPATH.
    while IFS= read -r path; do
        IFS=: read -r -a entries <<<"$path:"
        # The colon added keeps a trailing empty entry, which read would drop.
        for entry in "${entries[@]}"; do
            case $entry in
            /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
            *)
                echo "$program: RPATH/RUNPATH [$path] has the entry '$entry', read against the current folder" >&2
                bad=1
                break
                ;;
            esac
        done
    done < <(readelf -d "$program" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
done
[ "$bad" -eq 0 ] && echo "checked ${#programs[@]} programs: no empty or relative RPATH/RUNPATH entry"
exit "$bad"
