; The Windows installer: a per-user install that needs no administrator, a Start menu entry that
; starts in Documents, "Open with" for .cdl logs, and an uninstaller that takes away exactly what
; was put in. Built by cmake/PackagingWindows.cmake, which defines VERSION, VERSION_QUAD, STAGE (the
; files to install), FILES_IN, FILES_OUT (the lines that put them in and take them out), ICON and
; OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!define APP "BankSift"
!define PROGID "BankSift.cdl"
!define CLASSES "Software\Classes"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
!define APP_KEY "Software\${APP}"
!define SHCNE_ASSOCCHANGED 0x08000000

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
; Where Windows puts programs installed for one user.
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${APP_KEY}" "InstallDir"
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "${APP}"
VIAddVersionKey "FileDescription" "${APP} ${VERSION} setup"
VIAddVersionKey "CompanyName" "The BankSift developers"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 The BankSift developers; MIT License"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "${APP} needs a 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "${APP}"
    ; An earlier version's files go first, by its own uninstaller, so that nothing it had and this
    ; one has not stays behind; the uninstaller waits (_?=) and stays, to be written over below.
    ReadRegStr $0 HKCU "${APP_KEY}" "InstallDir"
    ReadRegDWORD $5 HKCU "${APP_KEY}" "MadeParentFolder"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\Uninstall.exe"
        ExecWait '"$0\Uninstall.exe" /S _?=$0'
        Delete "$0\Uninstall.exe"
        RMDir "$0"
    ${EndIf}

    ; The folder that holds the program's folder goes with it only when this installer made it.
    ${GetParent} "$INSTDIR" $3
    ${IfNot} ${FileExists} "$3\*.*"
        StrCpy $4 1
    ${ElseIf} $5 == 1
        StrCpy $4 1
    ${Else}
        StrCpy $4 0
    ${EndIf}
    SetOutPath "$INSTDIR"
    !include "${FILES_IN}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKCU "${APP_KEY}" "InstallDir" "$INSTDIR"
    WriteRegDWORD HKCU "${APP_KEY}" "MadeParentFolder" $4

    ; The window starts in the current folder: the user's documents rather than the program's own.
    SetOutPath "$DOCUMENTS"
    CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\BankSift.exe" "" "$INSTDIR\BankSift.exe" 0 \
        SW_SHOWNORMAL "" "Lists the unused banks of a code/data log"
    SetOutPath "$INSTDIR"

    ; The file type, offered under "Open with"; .cdl becomes ours only when no other program has it.
    WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "BankSift code/data log"
    WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" '"$INSTDIR\BankSift.exe",0'
    WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\BankSift.exe" "%1"'
    WriteRegStr HKCU "${CLASSES}\.cdl\OpenWithProgids" "${PROGID}" ""
    WriteRegStr HKCU "${CLASSES}\Applications\BankSift.exe" "FriendlyAppName" "${APP}"
    WriteRegStr HKCU "${CLASSES}\Applications\BankSift.exe\SupportedTypes" ".cdl" ""
    WriteRegStr HKCU "${CLASSES}\Applications\BankSift.exe\shell\open\command" "" '"$INSTDIR\BankSift.exe" "%1"'
    ReadRegStr $1 HKCU "${CLASSES}\.cdl" ""
    ReadRegStr $2 HKLM "${CLASSES}\.cdl" ""
    ${If} $1 == ""
    ${AndIf} $2 == ""
        WriteRegStr HKCU "${CLASSES}\.cdl" "" "${PROGID}"
        WriteRegDWORD HKCU "${APP_KEY}" "OwnsExtension" 1
    ${EndIf}

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The BankSift developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\BankSift.exe",0'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    !include "${FILES_OUT}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    ReadRegDWORD $0 HKCU "${APP_KEY}" "MadeParentFolder"
    ${If} $0 == 1
        ${GetParent} "$INSTDIR" $1
        RMDir "$1"
    ${EndIf}
    Delete "$SMPROGRAMS\${APP}.lnk"

    DeleteRegKey HKCU "${CLASSES}\${PROGID}"
    DeleteRegKey HKCU "${CLASSES}\Applications\BankSift.exe"
    DeleteRegKey /ifempty HKCU "${CLASSES}\Applications"
    DeleteRegValue HKCU "${CLASSES}\.cdl\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifempty HKCU "${CLASSES}\.cdl\OpenWithProgids"
    ; The extension's default goes only if this installer set it and nobody has changed it since.
    ReadRegDWORD $0 HKCU "${APP_KEY}" "OwnsExtension"
    ReadRegStr $1 HKCU "${CLASSES}\.cdl" ""
    ${If} $0 == 1
    ${AndIf} $1 == "${PROGID}"
        DeleteRegValue HKCU "${CLASSES}\.cdl" ""
    ${EndIf}
    DeleteRegKey /ifempty HKCU "${CLASSES}\.cdl"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
    DeleteRegKey HKCU "${APP_KEY}"

    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
