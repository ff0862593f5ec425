#!/usr/bin/env bash
# The installer as a Windows user meets it, in a fresh wine prefix on a display of its own: an
# earlier version installed silently, this one over it, the Start menu entry and the file type in
# place without taking .cdl from the program that has it, the registered open command run with a
# log's path opens BankSift with that log chosen and its report copies exactly, and a silent
# uninstall leaves the prefix's files and registry as they were before the first install.
# Usage: installer_windows.sh BUILD_DIR WINE MAKENSIS INSTALLER_SCRIPT
set -euo pipefail
build=$1 wine=$2 makensis=${3:-} script=$4
for tool in "$wine" "$makensis" "$(command -v Xvfb)" "$(command -v xdotool)" "$(command -v xclip)"; do
    if [ ! -x "$tool" ]; then
        echo "wine, makensis, Xvfb, xdotool or xclip is missing: skipped"
        exit 77
    fi
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d)
xvfbPid=
appPid=
source "$here/windows_desktop.sh"
cleanup() {
    [ -n "$appPid" ] && kill "$appPid" 2>/dev/null
    StopWine
    rm -rf "$work"
}
trap cleanup EXIT
Fail() {
    echo "$@"
    exit 1
}

cmake --build "$build" --target installer >/dev/null
setup="$build/BankSift-1.00-setup.exe"
[ -f "$setup" ] || Fail "no BankSift-1.00-setup.exe was made"
size=$(stat -c %s "$setup")
echo "BankSift-1.00-setup.exe: $size bytes"
[ "$size" -le $((12 * 1024 * 1024)) ] || Fail "the installer is over 12 MiB"

# An earlier version of the same files and one more, which the upgrade must take away.
lists="$build/installer"
echo "notes of an earlier version" >"$work/old-notes.txt"
cp "$lists/files-in.nsh" "$work/old-in.nsh"
cp "$lists/files-out.nsh" "$work/old-out.nsh"
printf 'SetOutPath "$INSTDIR"\nFile "%s"\n' "$work/old-notes.txt" >>"$work/old-in.nsh"
sed -i '1i Delete "$INSTDIR\\old-notes.txt"' "$work/old-out.nsh"
"$makensis" -V1 -NOCD -DVERSION=0.99 -DVERSION_QUAD=0.99.0.0 -DFILES_IN="$work/old-in.nsh" \
    -DFILES_OUT="$work/old-out.nsh" -DICON="$build/window/banksift.ico" \
    -DOUTFILE="$work/BankSift-0.99-setup.exe" "$script" >"$work/makensis.log" ||
    { cat "$work/makensis.log"; Fail "the earlier version's installer was not made"; }

StartDisplay
FreshPrefix
# Another program has .cdl already: BankSift must offer itself beside it, not take it.
"$wine" reg add 'HKCU\Software\Classes\.cdl' /ve /d OtherTool.cdl /f >/dev/null
WaitForWine

# The prefix as the user had it: its files (wine's temporary files aside) and registry.
Snapshot() {
    (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o -path './windows/temp' -prune \
        -o -print | sort) >"$work/$1.files"
    "$wine" reg export 'HKCU\Software' "$work/$1-hkcu.reg" /y >/dev/null
    "$wine" reg export 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' "$work/$1-hklm.reg" /y >/dev/null
    WaitForWine
    local hive
    for hive in hkcu hklm; do # reg writes UTF-16
        iconv -f UTF-16 -t UTF-8 "$work/$1-$hive.reg" | tr -d '\r' >"$work/$1.$hive"
    done
}
Snapshot before

"$wine" "$work/BankSift-0.99-setup.exe" /S
WaitForWine
"$wine" "$setup" /S
WaitForWine

Query() { # Query KEY VALUE-OPTION...: the data of one value, as reg query prints it
    "$wine" reg query "$@" 2>/dev/null | tr -d '\r' | sed -nE 's/^ +[^ ].*REG_[A-Z_]+ +//p' | head -n 1
}
version=$(Query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\BankSift' /v DisplayVersion)
[ "$version" = 1.00 ] || Fail "the uninstall entry names version '$version', not 1.00"
installDir=$(Query 'HKCU\Software\BankSift' /v InstallDir)
hostDir=$("$wine" winepath -u "$installDir" 2>/dev/null | tr -d '\r')
[ -f "$hostDir/BankSift.exe" ] || Fail "BankSift.exe is not in $installDir"
case "$installDir" in
*'\AppData\Local\Programs\BankSift') ;;
*) Fail "installed into $installDir, not the user's own programs folder" ;;
esac
[ ! -e "$hostDir/old-notes.txt" ] || Fail "the upgrade left the earlier version's file behind"
[ -f "$hostDir/LICENSE.txt" ] && [ -d "$hostDir/licenses/Qt" ] || Fail "the licences are not installed"
echo "installed in place of 0.99 into $installDir"

# The Start menu entry starts BankSift in the user's Documents.
link=$(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/BankSift.lnk' | head -n 1)
[ -n "$link" ] || Fail "no Start menu entry"
startIn=$(python3 "$here/link_working_folder.py" "$link")
documents=$("$wine" cmd /c 'echo %USERPROFILE%\Documents' 2>/dev/null | tr -d '\r\0')
[ "${startIn,,}" = "${documents,,}" ] || Fail "the Start menu entry starts in '$startIn', not '$documents'"
echo "the Start menu entry starts in $startIn"

# The file type: ours under "Open with", the other program's still the default.
[ "$(Query 'HKCU\Software\Classes\.cdl' /ve)" = OtherTool.cdl ] || Fail ".cdl was taken from its owner"
"$wine" reg query 'HKCU\Software\Classes\.cdl\OpenWithProgids' /v BankSift.cdl >/dev/null 2>&1 ||
    Fail "BankSift is not offered under Open with"
command=$(Query 'HKCU\Software\Classes\BankSift.cdl\shell\open\command' /ve)
[ "$command" = "\"$installDir\\BankSift.exe\" \"%1\"" ] || Fail "the open command is $command"
echo "open command: $command"

# Wine does not read HKCU's classes as Windows does, so the command is run as Explorer would run
# it: the program it names, with the log's path in place of %1. The log's folder sorts a used log
# first, and the program starts elsewhere, so only the log given yields "Unused Banks".
mkdir -p "$work/logs" "$work/elsewhere"
printf '\001' >"$work/logs/a.cdl"
WriteSevenBankLog "$work/logs/game.cdl"
logPath=$("$wine" winepath -w "$work/logs/game.cdl" | tr -d '\r')
program=$(echo "$command" | sed -E 's/^"([^"]+)".*/\1/')
(cd "$work/elsewhere" && exec "$wine" "$program" "$logPath" >>"$work/wine.log" 2>&1) &
appPid=$!
window=$(WaitForWindow '^BankSift$' 120) || { cat "$work/wine.log"; Fail "no BankSift window appeared"; }
# The button, by its place in the window (96, 312; 121 by 25).
xdotool mousemove --window "$window" 156 324 click 1
report=$(WaitForWindow '^Unused Banks$' 30) || Fail "the log given was not the one scanned"
xdotool windowfocus --sync "$report"
sleep 1
xdotool key --window "$report" --delay 200 ctrl+a ctrl+c
copied=$(CopiedText "$SevenBankReport")
if [ "$copied" != "$SevenBankReport" ]; then
    diff <(echo "$SevenBankReport") <(echo "$copied") || true
    Fail "the copied report differs"
fi
echo "the log opened by its file type reports exactly"
kill "$appPid" 2>/dev/null || true
wait "$appPid" 2>/dev/null || true
appPid=
WaitForWine

"$wine" "$installDir\\Uninstall.exe" /S
WaitForWine
Snapshot after
for part in files hkcu hklm; do
    diff -u "$work/before.$part" "$work/after.$part" || Fail "the uninstall left the prefix changed ($part)"
done
echo "the uninstall left the prefix as it was"
