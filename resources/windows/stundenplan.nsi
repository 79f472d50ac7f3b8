; The Windows installer of Stundenplan, for makensis 3.08 or later. It is
; built by scripts/windows-installer.sh (`make windows-installer`), which
; writes the file lists with cmake/nsisfiles.cmake and runs:
;
;   makensis -DVERSION=1.0.0 -DFILES=<lists> -DICON=resources/stundenplan.ico \
;            -DOUTFILE=build-windows/stundenplan-1.0.0-setup.exe stundenplan.nsi
;
; VERSION  the program's version, three numbers (CMake's PROJECT_VERSION)
; FILES    the folder with install.nsh, uninstall.nsh and
;          uninstall-folders.nsh, the file lists nsisfiles.cmake writes from
;          the portable folder
; ICON     the program's icon, for the installer and the uninstaller
; OUTFILE  the installer to write
;
; The installer runs without administrator rights and installs for the
; current user into %LOCALAPPDATA%\Programs\Stundenplan. Run elevated, it
; offers the choice (page "Benutzer auswählen"), and /AllUsers installs into
; Program Files for all users. /S installs silently, /D=dir (last on the
; command line) chooses the folder. An older version in the same mode is
; removed by its own uninstaller first, so that no file of it stays.
;
; The uninstaller removes exactly the files this release installed, then the
; folders if they are empty; it never deletes a folder with its contents.
;
; Exit codes of both: 0 done; 1 Cancel; 2 stopped (Stundenplan still
; running, a file held open by another process, the older version's
; uninstaller failed); 740 (ERROR_ELEVATION_REQUIRED) when /AllUsers or an
; all-users uninstall needs rights the process does not have. The
; uninstaller started without _?= copies itself to %TEMP% and returns 0 at
; once; the copy does the work.
;
; For the tests' throw-away variants: -DUNCOMPRESSED saves the minute LZMA
; takes; -DTEST_STANDARD_USER takes the user for a standard user, which under
; Wine, where every user is an administrator, cannot be had otherwise.

!macro REQUIRE NAME
  !ifndef ${NAME}
    !error "makensis needs -D${NAME}=... (see the head of stundenplan.nsi)"
  !endif
!macroend
!insertmacro REQUIRE VERSION
!insertmacro REQUIRE FILES
!insertmacro REQUIRE ICON
!insertmacro REQUIRE OUTFILE

; Three numbers: Windows' version resource takes four.
!searchparse /noerrors "${VERSION}" "" VERSION_MAJOR "." VERSION_MINOR "." VERSION_PATCH
!ifndef VERSION_PATCH
  !error "VERSION must be three numbers, as 1.0.0, not ${VERSION}"
!endif

Unicode true
Target amd64-unicode

!ifdef UNCOMPRESSED
  SetCompress off
!else
  SetCompressor /SOLID lzma
!endif
ManifestDPIAware true
ManifestSupportedOS all

!define APP_NAME "Stundenplan"
!define APP_EXE "stundenplan.exe"
!define PUBLISHER "The Stundenplan developers"
!define UNINSTALLER "Uninstall.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Stundenplan"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
BrandingText "${APP_NAME} ${VERSION}"
; No InstallDir: MultiUser.nsh sets the folder for the mode, and a folder set
; before it comes from /D on the command line (see .onInit).

; ---------------------------------------------------------------------------
; Install modes: MultiUser.nsh. "Standard" asks Windows for no rights (the
; manifest says asInvoker), so the installer never shows a UAC prompt and
; installs for the current user. The mode page and /AllUsers need the
; elevated process MultiUser.nsh only grants to the levels Highest, Admin and
; Power; with those the installer would ask every administrator for
; elevation. So the level stays Standard and the mixed mode is switched on
; after the include: the page shows only when the installer runs elevated.
!define MULTIUSER_EXECUTIONLEVEL Standard
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${APP_NAME}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINST_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINST_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "$(StundenplanAllUsersNeedsAdmin)"
!include MultiUser.nsh
!define MULTIUSER_EXECUTIONLEVEL_ALLUSERS
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

; ---------------------------------------------------------------------------
; Pages in the system's language: German for German, English (the first
; language, which NSIS falls back to) for every other.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP_EXE}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString StundenplanAllUsersNeedsAdmin ${LANG_ENGLISH} \
  "Installing or removing $(^NameDA) for all users of this computer needs administrator rights. Run it as administrator."
LangString StundenplanAllUsersNeedsAdmin ${LANG_GERMAN} \
  "Um $(^NameDA) für alle Benutzer dieses Computers zu installieren oder zu entfernen, sind Administratorrechte nötig. Bitte als Administrator ausführen."
LangString StundenplanRunning ${LANG_ENGLISH} \
  "$(^NameDA) is running from $R0. Close it, then click Retry."
LangString StundenplanRunning ${LANG_GERMAN} \
  "$(^NameDA) läuft noch aus $R0. Bitte schließen Sie das Programm und klicken Sie auf Wiederholen."
LangString StundenplanWriteFailed ${LANG_ENGLISH} \
  "Some files of $(^NameDA) could not be written to $INSTDIR. The installation is incomplete."
LangString StundenplanWriteFailed ${LANG_GERMAN} \
  "Einige Dateien von $(^NameDA) konnten nicht nach $INSTDIR geschrieben werden. Die Installation ist unvollständig."
LangString StundenplanDeleteFailed ${LANG_ENGLISH} \
  "Some files in $INSTDIR are in use by another program and could not be removed. Close it and uninstall again."
LangString StundenplanDeleteFailed ${LANG_GERMAN} \
  "Einige Dateien in $INSTDIR werden von einem anderen Programm verwendet und konnten nicht entfernt werden. Bitte schließen Sie es und deinstallieren Sie erneut."
LangString StundenplanRemovingPrevious ${LANG_ENGLISH} "Removing the installed version from $R0"
LangString StundenplanRemovingPrevious ${LANG_GERMAN} "Die installierte Version in $R0 wird entfernt"
LangString StundenplanUninstallFailed ${LANG_ENGLISH} "The installed version's uninstaller ended with $R1."
LangString StundenplanUninstallFailed ${LANG_GERMAN} "Die Deinstallation der installierten Version endete mit $R1."

; The installer's own version resource (the program's exe has none).
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${APP_NAME} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}, MIT License"

; ---------------------------------------------------------------------------
; /AllUsers without the rights for it ends with 740 and a message (skipped
; under /S). MultiUser.nsh would show its message box even under /S and wait
; for a click that never comes.
!macro STUNDENPLAN_CHECK_ALLUSERS UN
  ${${UN}GetParameters} $R0
  ClearErrors
  ${${UN}GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    Call ${UN}StundenplanRequireAdmin
  ${EndIf}
!macroend

!macro STUNDENPLAN_REQUIRE_ADMIN UN
  Function ${UN}StundenplanRequireAdmin
    UserInfo::GetAccountType
    Pop $R1
    !ifdef TEST_STANDARD_USER ; a test build that takes the user for a standard one
      StrCpy $R1 "User"
    !endif
    ${If} $R1 != "Admin"
    ${AndIf} $R1 != "Power"
      MessageBox MB_OK|MB_ICONSTOP "$(StundenplanAllUsersNeedsAdmin)" /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro STUNDENPLAN_REQUIRE_ADMIN ""
!insertmacro STUNDENPLAN_REQUIRE_ADMIN "un."

; Waits until the program in the folder $R0 is closed: Windows refuses to
; replace or delete a running executable and the DLLs it has loaded, and a
; silent File or Delete would skip them. A running exe cannot be opened for
; writing. Under /S: no waiting, the run ends with exit code 2.
!macro STUNDENPLAN_WAIT_CLOSED UN
  Function ${UN}StundenplanWaitClosed
    ${IfNot} ${FileExists} "$R0\${APP_EXE}"
      Return
    ${EndIf}
    retry:
    ClearErrors
    FileOpen $R5 "$R0\${APP_EXE}" a
    ${IfNot} ${Errors}
      FileClose $R5
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StundenplanRunning)" /SD IDCANCEL IDRETRY retry
    DetailPrint "$(StundenplanRunning)"
    Abort
  FunctionEnd
!macroend
!insertmacro STUNDENPLAN_WAIT_CLOSED ""
!insertmacro STUNDENPLAN_WAIT_CLOSED "un."

Function .onInit
  SetRegView 64
  !insertmacro STUNDENPLAN_CHECK_ALLUSERS ""
  ; $INSTDIR is empty here unless /D gave it; MultiUser.nsh would override it.
  StrCpy $R9 $INSTDIR
  !insertmacro MULTIUSER_INIT
  !ifdef TEST_STANDARD_USER ; as for a standard user: per user, no mode page
    StrCpy $MultiUser.Privileges "User"
    Call MultiUser.InstallMode.CurrentUser
  !endif
  ${If} $R9 != ""
    StrCpy $INSTDIR $R9
  ${EndIf}
FunctionEnd

; An installed version in the same mode: its own uninstaller removes the files
; it installed, in place (_?=) so that ExecWait waits for it to end.
Function RemovePrevious
  ReadRegStr $R0 SHCTX "${UNINST_KEY}" "InstallLocation"
  ${If} $R0 == ""
  ${OrIfNot} ${FileExists} "$R0\${UNINSTALLER}"
    Return
  ${EndIf}
  Call StundenplanWaitClosed
  DetailPrint "$(StundenplanRemovingPrevious)"
  ExecWait '"$R0\${UNINSTALLER}" /S /$MultiUser.InstallMode _?=$R0' $R1
  ${If} $R1 != 0
    ; Its files are still there: installing over them would mix versions.
    MessageBox MB_OK|MB_ICONSTOP "$(StundenplanUninstallFailed)" /SD IDOK
    DetailPrint "$(StundenplanUninstallFailed)"
    Abort
  ${EndIf}
  ; In place it cannot delete itself nor its folder.
  Delete "$R0\${UNINSTALLER}"
  RMDir "$R0"
FunctionEnd

Section "${APP_NAME}" SecMain
  SectionIn RO
  StrCpy $R0 $INSTDIR
  Call StundenplanWaitClosed
  Call RemovePrevious

  ; The uninstaller, the key and the shortcut first: an installation that
  ; stops half-way can be removed, and the next installer removes it.
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE},0"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  SectionGetSize ${SecMain} $0
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" $0
  ; Its working folder is $OUTDIR.
  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}" "" "$INSTDIR\${APP_EXE}" 0

  ; A file that cannot be written (held open by another process) is skipped
  ; under /S with only the error flag set.
  ClearErrors
  !include "${FILES}\install.nsh"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "$(StundenplanWriteFailed)" /SD IDOK
    DetailPrint "$(StundenplanWriteFailed)"
    Abort
  ${EndIf}
SectionEnd

; ---------------------------------------------------------------------------
; The uninstaller works on the folder it lies in ($INSTDIR, or _?=). Without
; /AllUsers or /CurrentUser its mode is the one whose key names that folder.

; Whether the folder $R1 (from a key) is $INSTDIR: both as full short paths,
; so that case, a trailing backslash and 8.3 names do not count. Sets $R2 to
; 1 or to "".
Function un.IsInstDir
  StrCpy $R2 ""
  ${If} $R1 == ""
    Return
  ${EndIf}
  GetFullPathName /SHORT $R3 $R1
  GetFullPathName /SHORT $R4 $INSTDIR
  ${If} $R3 == ""
    StrCpy $R3 $R1
  ${EndIf}
  ${If} $R4 == ""
    StrCpy $R4 $INSTDIR
  ${EndIf}
  ${If} $R3 == $R4
    StrCpy $R2 1
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro STUNDENPLAN_CHECK_ALLUSERS "un."
  StrCpy $R9 $INSTDIR
  !insertmacro MULTIUSER_UNINIT
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/AllUsers" $R1
  ${If} ${Errors}
    ClearErrors
    ${un.GetOptions} $R0 "/CurrentUser" $R1
    ${If} ${Errors}
      ReadRegStr $R1 HKLM "${UNINST_KEY}" "InstallLocation"
      StrCpy $INSTDIR $R9
      Call un.IsInstDir
      ${If} $R2 == 1
        Call un.StundenplanRequireAdmin
        Call un.MultiUser.InstallMode.AllUsers
      ${Else}
        Call un.MultiUser.InstallMode.CurrentUser
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ; MultiUser.nsh sets $INSTDIR from the key; the folder of this uninstaller counts.
  StrCpy $INSTDIR $R9
FunctionEnd

Section "Uninstall"
  StrCpy $R0 $INSTDIR
  Call un.StundenplanWaitClosed
  ; A file held open by another process stays: then so do the uninstaller,
  ; the key and the shortcut, for another try (exit code 2).
  ClearErrors
  !include "${FILES}\uninstall.nsh"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "$(StundenplanDeleteFailed)" /SD IDOK
    DetailPrint "$(StundenplanDeleteFailed)"
    Abort
  ${EndIf}
  !include "${FILES}\uninstall-folders.nsh"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"

  ; The shortcut and the key if they belong to this folder, or to none that
  ; still has its uninstaller: another installation in the same mode may
  ; have taken them over. (The folder may be named differently from the key:
  ; a drive letter of a subst or a share, where the test cannot tell.)
  ReadRegStr $R1 SHCTX "${UNINST_KEY}" "InstallLocation"
  Call un.IsInstDir
  ${If} $R2 == 1
  ${OrIfNot} ${FileExists} "$R1\${UNINSTALLER}"
    Delete "$SMPROGRAMS\${APP_NAME}.lnk"
    DeleteRegKey SHCTX "${UNINST_KEY}"
  ${EndIf}
SectionEnd
