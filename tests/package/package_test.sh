#!/usr/bin/env bash
# Builds the Debian package, unpacks it and checks what a desktop expects of it; then starts the
# unpacked program headless and closes it. Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(find "$work/out" -maxdepth 1 -name 'banksift_1.00_*.deb')
[ -n "$deb" ] || { echo "no banksift_1.00_<arch>.deb was built"; exit 1; }
echo "built $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libstdc++6 libc6; do
    grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || { echo "no maintainer"; exit 1; }

# Debian's own checks: any error or warning fails. An override would be named in
# data/debian/lintian-overrides, each with its reason; none is needed.
if ! findings=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1); then
    echo "lintian: $findings"
    exit 1
fi
echo "lintian: no error, no warning"

root="$work/root"
dpkg-deb -x "$deb" "$root"
id=org.banksift.BankSift
for file in usr/bin/banksift usr/bin/banksift-cli "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" "usr/share/icons/hicolor/48x48/apps/$id.png" \
    "usr/share/mime/packages/$id.xml" usr/share/man/man1/banksift.1.gz usr/share/man/man1/banksift-cli.1.gz \
    usr/share/doc/banksift/copyright usr/share/doc/banksift/changelog.gz \
    usr/share/bash-completion/completions/banksift-cli; do
    [ -f "$root/$file" ] || { echo "missing /$file"; exit 1; }
done

# The installed programs load no library from the folder they are started in.
"$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/check_runpath.sh" "$root/usr/bin"

# The manual pages read as man shows them, with no warning from the formatter.
for page in banksift banksift-cli; do
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >"$work/$page.txt")
    [ -z "$warnings" ] || { echo "man $page: $warnings"; exit 1; }
    grep -q "^NAME" "$work/$page.txt" || { echo "man $page shows no NAME"; exit 1; }
done
grep -q -- "--ranges-from" "$work/banksift-cli.txt" || { echo "man banksift-cli lacks --ranges-from"; exit 1; }

# The packaged command line runs, and bash completes its commands and options.
[ "$("$root/usr/bin/banksift-cli" --version)" = "banksift-cli 1.00" ] || { echo "banksift-cli --version"; exit 1; }
completions=$(bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    complete() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        COMPREPLY=(); _banksift_cli banksift-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        echo "${COMPREPLY[*]}"; }
    complete banksift-cli ""
    complete banksift-cli check --ra
    complete banksift-cli banks --format ""
' sh "$root/usr/share/bash-completion/completions/banksift-cli")
expected=$'banks ranges free check --help --version\n--range --ranges-from\ntext csv json'
[ "$completions" = "$expected" ] || { echo "bash completion gave: $completions"; exit 1; }
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >/dev/null

# The entry opens logs: the type it names is the one the package declares for *.cdl.
grep -qx 'Exec=banksift %f' "$root/usr/share/applications/$id.desktop" || { echo "Exec does not take a file"; exit 1; }
type=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$root/usr/share/applications/$id.desktop")
[ -n "$type" ] || { echo "the desktop entry declares no MimeType"; exit 1; }
mime="$work/mime"
mkdir -p "$mime/packages"
cp "$root/usr/share/mime/packages/$id.xml" "$mime/packages/"
update-mime-database "$mime"
grep -q "^$type:\*\.cdl$" "$mime/globs" || { echo "$type is not the type of *.cdl: $(cat "$mime/globs")"; exit 1; }

# Open the window headless on a log, as a file manager does, make sure it stays up, then close it
# as a session would: it ends cleanly, with 128 + 15 for the SIGTERM, as a shell expects.
cd "$work"
head -c 8192 /dev/zero >"$work/game.cdl"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/banksift" "$work/game.cdl" &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; echo "banksift ended before it was closed"; exit 1; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 143 ] || { echo "banksift exited with $status when closed by SIGTERM"; exit 1; }
echo "package checked; the program opened and closed cleanly"
