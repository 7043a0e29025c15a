; The installer of Velsprit Privacy Cleaner and the updater tavrel.
;
; makensis -DVERSION=a.b.c.d -DBIN=<folder of the built programs>
;          -DFILES=<files.nsh made by make-installer> -DOUTFILE=<installer>
;
; Files: the programs, the skin, settings.xml, the update library and a copy
; of privacy.db go into the program folder; privacy.db also into the common
; application-data folder under company\app (made changeable by
; administrators only, so the cleaner trusts it), and the update library into
; the common program files folder where the cleaner binds it. The programs'
; own one-shot commands record the install, add the tasks and send the
; report; the uninstaller runs their counterparts and removes exactly what
; was installed.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!ifndef VERSION | BIN | FILES | OUTFILE
  !error "VERSION, BIN, FILES and OUTFILE must be defined"
!endif

!define COMPANY "Halvard Software"
!define PRODUCT "Velsprit Privacy Cleaner"
; Below HKLM: the install options; below HKCU: the partner values of -install.
!define PRODUCT_KEY "Software\${COMPANY}\${PRODUCT}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The updater's per-user settings (UPDATE_REG_SETTINGS of settings.xml).
!define UPDATER_KEY "Software\${COMPANY}\Tavrel"
; The updater's single-instance mutex (GUID of settings.xml).
!define UPDATER_MUTEX "{6F1C2A9E-4B7D-4E21-9C3A-7D52E8B0A413}"
; The cleaner's mutex is named by its title.
!define CLEANER_MUTEX "${PRODUCT}"
; Where the cleaner binds the update library: the skin string quillet_path
; below the common program files folder.
!define QUILLET_FOLDER "$COMMONFILES\${COMPANY}\Quillet3"
!define SHORTCUTS "$SMPROGRAMS\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${COMPANY}\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${COMPANY}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COMPANY}"

!define MUI_ICON "velsprit.ico"
!define MUI_UNICON "velsprit.ico"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "header.bmp"
!define MUI_HEADERIMAGE_UNBITMAP "header.bmp"
!define MUI_WELCOMEFINISHPAGE_BITMAP "wizard.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "wizard.bmp"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "License.txt"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\velsprit.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

!include "${FILES}"

; Asks a running copy of a program to end and waits (at most ten seconds)
; until its single-instance mutex is gone, so that its files can be replaced
; or removed. A program that is not there is skipped.
!macro CloseProgram UN EXE ARGS MUTEX
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    ExecWait '"$INSTDIR\${EXE}" ${ARGS}'
    Push "${MUTEX}"
    Call ${UN}WaitForMutexGone
  ${EndIf}
!macroend

!macro WaitForMutexGoneFunction UN
Function ${UN}WaitForMutexGone
  Exch $0
  Push $1
  Push $2
  StrCpy $2 0
  ${Do}
    ; SYNCHRONIZE access is enough to see that the mutex exists.
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w r0) p .r1'
    ${If} $1 P= 0
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r1)'
    IntOp $2 $2 + 1
    ${If} $2 >= 40
      DetailPrint "$0 is still running"
      ${Break}
    ${EndIf}
    Sleep 250
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro WaitForMutexGoneFunction ""
!insertmacro WaitForMutexGoneFunction "un."

; Makes the file or folder on the stack owned by the administrators and
; changeable only by them and the system; users may read it. The access
; list does not inherit from above (the common application-data folder lets
; every user add files); INHERIT ("OICI" for a folder) passes it on to what
; is created inside.
!macro LockToAdministrators PATH INHERIT
  Push "${PATH}"
  Push "${INHERIT}"
  Call LockToAdministrators
!macroend

Function LockToAdministrators
  Exch $1
  Exch
  Exch $0
  Push $2
  Push $3
  Push $4
  Push $5
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "O:BAD:P(A;$1;FA;;;SY)(A;$1;FA;;;BA)(A;$1;0x1200a9;;;BU)", i 1, *p .r2, p 0) i .r3'
  ${If} $3 <> 0
    System::Call 'advapi32::GetSecurityDescriptorOwner(p r2, *p .r3, *i .r5) i'
    System::Call 'advapi32::GetSecurityDescriptorDacl(p r2, *i .r5, *p .r4, *i .r5) i'
    ; SE_FILE_OBJECT; owner, access list, protected access list
    System::Call 'advapi32::SetNamedSecurityInfoW(w r0, i 1, i 0x80000005, p r3, p 0, p r4, p 0) i .r5'
    System::Call 'kernel32::LocalFree(p r2)'
    ${If} $5 <> 0
      DetailPrint "Could not restrict access to $0 (error $5)"
    ${EndIf}
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $0
  Pop $1
FunctionEnd

; Without administrator rights (a system that does not elevate) nothing of
; the work could be done: say so and stop before any page.
!macro RequireAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} can only be installed and removed by an administrator." /SD IDOK
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
!macroend

Function .onInit
  !insertmacro RequireAdministrator
FunctionEnd

Function un.onInit
  !insertmacro RequireAdministrator
FunctionEnd

Section "Install"
  SetShellVarContext all

  ; An upgrade: the running programs of the earlier install end first.
  !insertmacro CloseProgram "" "velsprit.exe" "--shutdown" "${CLEANER_MUTEX}"
  !insertmacro CloseProgram "" "tavrel.exe" "-ShutDown" "${UPDATER_MUTEX}"

  !insertmacro InstallProgramFiles
  SetOutPath "$INSTDIR"
  File "velsprit.ico"

  SetOutPath "${QUILLET_FOLDER}"
  File "${BIN}\Quillet3.dll"

  ; The shared definitions. The company folder is set up only when this
  ; install makes it: other products of the company may keep theirs there.
  ${IfNot} ${FileExists} "$APPDATA\${COMPANY}\*.*"
    CreateDirectory "$APPDATA\${COMPANY}"
    !insertmacro LockToAdministrators "$APPDATA\${COMPANY}" "OICI"
  ${EndIf}
  CreateDirectory "$APPDATA\${COMPANY}\${PRODUCT}"
  !insertmacro LockToAdministrators "$APPDATA\${COMPANY}\${PRODUCT}" "OICI"
  SetOutPath "$APPDATA\${COMPANY}\${PRODUCT}"
  File "${BIN}\privacy.db"
  !insertmacro LockToAdministrators "$APPDATA\${COMPANY}\${PRODUCT}\privacy.db" ""

  ; Install options that the install report sends: no desktop or quick
  ; launch shortcut, no start at logon, automatic updates. "Silent" marks an
  ; install without pages: 1 over an earlier install (the report then says
  ; "update"), 2 for a first install (the report says "install"), 0 with pages.
  WriteRegDWORD HKLM "${PRODUCT_KEY}" "Desktop" 0
  WriteRegDWORD HKLM "${PRODUCT_KEY}" "Login" 0
  WriteRegDWORD HKLM "${PRODUCT_KEY}" "Quick" 0
  WriteRegDWORD HKLM "${PRODUCT_KEY}" "Updates" 1
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} ${Silent}
  ${AndIf} $0 != ""
    WriteRegDWORD HKLM "${PRODUCT_KEY}" "Silent" 1
  ${ElseIf} ${Silent}
    WriteRegDWORD HKLM "${PRODUCT_KEY}" "Silent" 2
  ${Else}
    WriteRegDWORD HKLM "${PRODUCT_KEY}" "Silent" 0
  ${EndIf}

  ; The programs' own commands, from their folder.
  SetOutPath "$INSTDIR"
  DetailPrint "Recording the installation"
  ExecWait '"$INSTDIR\velsprit.exe" -install'
  DetailPrint "Adding the scheduled scan"
  ExecWait '"$INSTDIR\velsprit.exe" -addtask'
  DetailPrint "Sending the install report"
  ExecWait '"$INSTDIR\velsprit.exe" -report'
  DetailPrint "Adding the update tasks"
  ExecWait '"$INSTDIR\tavrel.exe" -AddTask'

  CreateDirectory "${SHORTCUTS}"
  CreateShortcut "${SHORTCUTS}\${PRODUCT}.lnk" "$INSTDIR\velsprit.exe" "" "$INSTDIR\velsprit.ico"
  CreateShortcut "${SHORTCUTS}\Check for updates.lnk" "$INSTDIR\tavrel.exe" "-fs"
  CreateShortcut "${SHORTCUTS}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe" "" "$INSTDIR\velsprit.ico"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velsprit.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext all

  !insertmacro CloseProgram "un." "velsprit.exe" "--shutdown" "${CLEANER_MUTEX}"
  !insertmacro CloseProgram "un." "tavrel.exe" "-ShutDown" "${UPDATER_MUTEX}"
  ${If} ${FileExists} "$INSTDIR\velsprit.exe"
    SetOutPath "$INSTDIR"
    DetailPrint "Sending the uninstall report"
    ExecWait '"$INSTDIR\velsprit.exe" -uninstall'
    DetailPrint "Removing the scheduled scans"
    ExecWait '"$INSTDIR\velsprit.exe" -deletetask'
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\tavrel.exe"
    DetailPrint "Removing the update tasks"
    ExecWait '"$INSTDIR\tavrel.exe" -DeleteTask'
  ${EndIf}
  ; Out of the folder, so that it can go.
  SetOutPath "$TEMP"

  ; The user's own data stays unless the user asks otherwise (a silent
  ; uninstall keeps it).
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Do you also want to remove your own data: the cleaner's item states and whitelist, its preferences and the updater's settings?$\r$\n$\r$\nChoose No to keep them for a later installation." \
    /SD IDNO IDNO keepUserData
    DetailPrint "Removing your data"
    SetShellVarContext current
    Delete "$APPDATA\${COMPANY}\${PRODUCT}\CleanPreferences.db"
    Delete "$APPDATA\${COMPANY}\${PRODUCT}\RestartRemovals.txt"
    SetShellVarContext all
    Delete "$APPDATA\${COMPANY}\${PRODUCT}\AppPreferencesU.dat"
    DeleteRegKey HKCU "${UPDATER_KEY}"
  keepUserData:

  ; File by file only in the status line: the list would grow by a hundred.
  SetDetailsPrint textonly
  !insertmacro RemoveProgramFiles
  SetDetailsPrint both
  Delete "$INSTDIR\velsprit.ico"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES\${COMPANY}"

  Delete "${QUILLET_FOLDER}\Quillet3.dll"
  RMDir "${QUILLET_FOLDER}"
  RMDir "$COMMONFILES\${COMPANY}"

  Delete "$APPDATA\${COMPANY}\${PRODUCT}\privacy.db"
  RMDir "$APPDATA\${COMPANY}\${PRODUCT}"
  RMDir "$APPDATA\${COMPANY}"
  ; The folders the cleaner makes in the user's application data: they go
  ; when nothing is left in them (the user's own definitions stay).
  SetShellVarContext current
  RMDir "$APPDATA\${COMPANY}\${PRODUCT}\DeleteOnReboot"
  RMDir "$APPDATA\${COMPANY}\${PRODUCT}"
  RMDir "$APPDATA\${COMPANY}"
  SetShellVarContext all

  Delete "${SHORTCUTS}\${PRODUCT}.lnk"
  Delete "${SHORTCUTS}\Check for updates.lnk"
  Delete "${SHORTCUTS}\Uninstall ${PRODUCT}.lnk"
  RMDir "${SHORTCUTS}"

  ; What the installer and -install wrote; the keys go when they are empty.
  DeleteRegValue HKLM "${PRODUCT_KEY}" "Desktop"
  DeleteRegValue HKLM "${PRODUCT_KEY}" "Login"
  DeleteRegValue HKLM "${PRODUCT_KEY}" "Quick"
  DeleteRegValue HKLM "${PRODUCT_KEY}" "Updates"
  DeleteRegValue HKLM "${PRODUCT_KEY}" "Silent"
  DeleteRegValue HKLM "${PRODUCT_KEY}" "InstallTime"
  DeleteRegKey /ifempty HKLM "${PRODUCT_KEY}"
  DeleteRegKey /ifempty HKLM "Software\${COMPANY}"
  DeleteRegValue HKCU "${PRODUCT_KEY}" "KOVNET_INST_NAME"
  DeleteRegValue HKCU "${PRODUCT_KEY}" "KOVNET_SID"
  DeleteRegKey /ifempty HKCU "${PRODUCT_KEY}"
  DeleteRegKey /ifempty HKCU "Software\${COMPANY}"
  ; The restart entry the cleaner writes when it asks for a restart.
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\RunOnce" "${PRODUCT}"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
