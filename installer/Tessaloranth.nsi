; The setup program of Tessaloranth: installs it for the current user only, with no
; administrator rights, into the user's own programs folder.
;
; scripts/release builds it; the numbers and files come from there:
;   makensis -DVERSION=1.2.3.4 -DSTAGE=DIR -DICON=FILE -DOUTFILE=FILE installer/Tessaloranth.nsi
; STAGE holds Tessaloranth.exe, the example Tessaloranth.ini and README.txt.
;
; Command line of the setup: /S installs silently (with the log-on shortcut), /D=FOLDER
; (last) installs elsewhere. The uninstaller also takes /S; it then keeps Tessaloranth.ini.
; What the setup tells the user it also writes to its standard output, where a silent
; run's caller (a deployment tool, a script) can keep it as the installation's log.
;
; Tests only: -DTEST_ACCOUNT=SYSTEM makes the setup take itself for the system account,
; -DTEST_ACCOUNT=ELEVATED for an elevated administrator (Wine can be neither);
; scripts/release --pack passes such defines on.

Unicode true
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include WinMessages.nsh
!include nsDialogs.nsh

!define PRODUCT "Tessaloranth"
!define PUBLISHER "Tessaloranth authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaloranth"
!define WINDOW_CLASS "Tessaloranth"
!define STARTUP_LINK "$SMSTARTUP\Tessaloranth.lnk"
!define MENU_FOLDER "$SMPROGRAMS\Tessaloranth"
!define EDIT_LINK "Edit friends (Tessaloranth.ini).lnk"
!define SYNCHRONIZE 0x00100000
!define WAIT_OBJECT_0 0
; How long a running copy may take to end after WM_CLOSE.
!define CLOSE_WAIT_MS 15000
!ifndef TEST_ACCOUNT
  !define TEST_ACCOUNT ""
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 ProductName "${PRODUCT}"
VIAddVersionKey /LANG=1033 CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=1033 FileDescription "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 LegalCopyright "${PUBLISHER}"

; 1 when a running copy was closed for the installation: it is started again afterwards.
Var WasRunning
; The folder of a running copy other than the installation's (an unpacked zip), or "".
Var OtherFolder

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TITLE "Install ${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "${PRODUCT} passes clipboard text to friends on your local network.$\r$\n$\r$\nIt is installed for you alone, with no administrator rights, into your own programs folder. Your list of friends (Tessaloranth.ini) is kept when you install a newer version over this one.$\r$\n$\r$\nA copy of ${PRODUCT} that is running is closed during the installation and started again afterwards.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_COMPONENTSPAGE_TEXT_TOP "${PRODUCT} goes into $INSTDIR, with a Start menu folder. It works only while it runs: let it start when you log on."
!define MUI_COMPONENTSPAGE_TEXT_COMPLIST "Choose:"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "Your friends are listed in Tessaloranth.ini: $\"Edit friends$\" in the Start menu folder ${PRODUCT} opens it, and a change counts from the program's next start.$\r$\n$\r$\nWindows may ask once to let ${PRODUCT} receive on the network: allow it, or no clips arrive."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Say: pops a text, shows it among the installation's details and writes it, with a line
; end, to the standard output when the setup has one (as ANSI; the texts are English but
; for the paths they name).
Function Say
  Exch $0
  Push $1
  Push $2
  DetailPrint "$0"
  System::Call 'kernel32::GetStdHandle(i -11) p .r1'
  ${If} $1 P<> 0
  ${AndIf} $1 P<> -1
    StrCpy $0 "$0$\r$\n"
    StrLen $2 $0
    System::Call 'kernel32::WriteFile(p r1, m r0, i r2, *i 0, p 0)'
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The account the setup runs as: $0 its name, $1 1 when it is the system account (SID
; S-1-5-18), $2 1 when its token is elevated, $3 the name of the user logged on to this
; session (where that can be asked), all read from the process's token and the session.
Function ReadAccount
  StrCpy $1 0
  StrCpy $2 0
  System::Call 'advapi32::GetUserNameW(w .r0, *i ${NSIS_MAX_STRLEN}) i'
  System::Call 'kernel32::GetCurrentProcess() p .r4'
  ; TOKEN_QUERY
  System::Call 'advapi32::OpenProcessToken(p r4, i 8, *p .r4) i .r5'
  ${If} $5 <> 0
    ; TokenUser (1): a TOKEN_USER, whose first field points to the SID.
    System::Alloc 256
    Pop $6
    System::Call 'advapi32::GetTokenInformation(p r4, i 1, p r6, i 256, *i .r7) i .r5'
    ${If} $5 <> 0
      System::Call '*$6(p .r7)'
      ; WinLocalSystemSid (22)
      System::Call 'advapi32::IsWellKnownSid(p r7, i 22) i .r1'
      ${IfThen} $1 <> 0 ${|} StrCpy $1 1 ${|}
    ${EndIf}
    System::Free $6
    ; TokenElevation (20), Windows Vista and later: a DWORD, non-zero when elevated.
    System::Call 'advapi32::GetTokenInformation(p r4, i 20, *i .r6, i 4, *i .r7) i .r5'
    ${If} $5 <> 0
    ${AndIf} $6 <> 0
      StrCpy $2 1
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r4)'
  ${EndIf}
  ; WTSUserName (5) of WTS_CURRENT_SESSION (-1) on WTS_CURRENT_SERVER_HANDLE (0).
  StrCpy $3 ""
  System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i -1, i 5, *p .r4, *i .r5) i .r6'
  ${If} $6 <> 0
    System::Call '*$4(&w${NSIS_MAX_STRLEN} .r3)'
    System::Call 'wtsapi32::WTSFreeMemory(p r4)'
  ${EndIf}
!if "${TEST_ACCOUNT}" == "SYSTEM"
  StrCpy $0 "SYSTEM"
  StrCpy $1 1
  StrCpy $2 1
!else if "${TEST_ACCOUNT}" == "ELEVATED"
  StrCpy $0 "Administrator"
  StrCpy $2 1
!endif
FunctionEnd

; Installing for the system account (a deployment tool's service) would put the program
; into that account's profile, where no user sees it: refused, exit code 2. Elevated with
; another administrator's name it goes to that administrator's profile: a warning that
; the user may cancel on (exit code 1), which a silent run writes and goes on from.
; Elevated as the logged-on user it is only written among the details.
Function CheckAccount
  Push $0
  Push $1
  Push $2
  Push $3
  Call ReadAccount
  ${If} $1 = 1
    StrCpy $0 "${PRODUCT} is installed for one user, and this setup runs as the system account (SYSTEM), whose profile no user sees. Run the setup as the user who will use ${PRODUCT}, for example from that user's logon script. Nothing was installed."
    MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
    Push "$0"
    Call Say
    SetErrorLevel 2
    Quit
  ${EndIf}
  ${If} $2 = 1
    ${If} $3 == $0
      ; Elevated as the logged-on user (User Account Control off, or an elevated prompt of
      ; the user's own): the installation is that user's all the same.
      Push "The setup runs elevated, as $0, the user logged on: ${PRODUCT} is installed for $0."
      Call Say
    ${Else}
      ${If} $3 != ""
        StrCpy $3 "The setup runs as administrator $0, not as $3, who is logged on: ${PRODUCT} would be installed for $0 alone, into $0's own folders, and $3 would not see it. Unless ${PRODUCT} is meant for $0, cancel and run the setup as $3 without $\"Run as administrator$\"."
      ${Else}
        StrCpy $3 "The setup runs elevated, as administrator $0: ${PRODUCT} is installed for $0 alone, into $0's own folders. If it is meant for another user, cancel and run the setup as that user, without $\"Run as administrator$\"."
      ${EndIf}
      Push "Warning: $3"
      Call Say
      ${If} ${Cmd} `MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "$3" /SD IDOK IDCANCEL`
        SetErrorLevel 1
        Quit
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; CloseRunningCopy and un.CloseRunningCopy: posts WM_CLOSE to the program's window and
; waits for its process to end, so that its files can be replaced or removed. Sets
; WasRunning. When the program does not end, the user may retry or cancel (a silent run
; cancels); cancelling aborts the installation or the removal.
; NameRunningCopy: $1 is the process id of the running copy. When its executable is not
; the installation's (a copy started from an unpacked zip, say), sets OtherFolder to its
; folder and says which copy is closed.
Function NameRunningCopy
  Push $2
  Push $3
  Push $4
  ; PROCESS_QUERY_LIMITED_INFORMATION (Vista and later) suffices for the image's name.
  System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r1) p .r2'
  ${If} $2 P<> 0
    System::Call 'kernel32::QueryFullProcessImageNameW(p r2, i 0, w .r3, *i ${NSIS_MAX_STRLEN}) i .r4'
    System::Call 'kernel32::CloseHandle(p r2)'
    ${If} $4 <> 0
      ${GetParent} "$3" $4
      ; StrCmp compares without regard to case, as the file system does.
      ${If} $4 != "$INSTDIR"
        StrCpy $OtherFolder $4
        Push "Another copy of ${PRODUCT} is running, from $4 ($3): it is closed, and the installed copy started in its place."
        Call Say
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
FunctionEnd

; TakeOtherIni: the friends of the other copy's folder come along into an installation
; that has no Tessaloranth.ini yet; the user is asked (a silent run takes them).
Function TakeOtherIni
  ${If} $OtherFolder == ""
  ${OrIfNot} ${FileExists} "$OtherFolder\Tessaloranth.ini"
  ${OrIf} ${FileExists} "$INSTDIR\Tessaloranth.ini"
    Return
  ${EndIf}
  ${IfNot} ${Cmd} `MessageBox MB_YESNO|MB_ICONQUESTION "The ${PRODUCT} that was running from$\r$\n$OtherFolder$\r$\nhas a list of friends there (Tessaloranth.ini), and this installation has none yet.$\r$\n$\r$\nCopy it into the installation, $INSTDIR?" /SD IDYES IDYES`
    Push "The list of friends in $OtherFolder stays there: not copied."
    Call Say
    Return
  ${EndIf}
  CreateDirectory "$INSTDIR"
  CopyFiles /SILENT "$OtherFolder\Tessaloranth.ini" "$INSTDIR\Tessaloranth.ini"
  ${If} ${FileExists} "$INSTDIR\Tessaloranth.ini"
    Push "Copied $OtherFolder\Tessaloranth.ini into $INSTDIR."
  ${Else}
    Push "Could not copy $OtherFolder\Tessaloranth.ini into $INSTDIR."
  ${EndIf}
  Call Say
FunctionEnd

!macro CLOSE_RUNNING_COPY prefix
Function ${prefix}CloseRunningCopy
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $WasRunning 0
  ${Do}
    FindWindow $0 "${WINDOW_CLASS}"
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    StrCpy $WasRunning 1
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i 0 r1) i'
    !if "${prefix}" == ""
      Call NameRunningCopy
    !endif
    DetailPrint "Closing the running ${PRODUCT}"
    System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i r1) p .r2'
    System::Call 'user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0)'
    ${If} $2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r3'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${Else}
      ; No handle to wait on: watch the window go instead, every 100 ms.
      StrCpy $1 0
      ${Do}
        Sleep 100
        IntOp $1 $1 + 100
        System::Call 'user32::IsWindow(p r0) i .r3'
        ${IfThen} $1 >= ${CLOSE_WAIT_MS} ${|} ${ExitDo} ${|}
      ${LoopUntil} $3 = 0
      ; IsWindow gives 0 (WAIT_OBJECT_0's value) once the window is gone.
    ${EndIf}
    ${If} $3 = ${WAIT_OBJECT_0}
      ${Continue}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is still running. Exit it from its tray icon's menu, then choose Retry." /SD IDCANCEL IDRETRY +2
    Abort "${PRODUCT} is still running."
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_COPY ""
!insertmacro CLOSE_RUNNING_COPY "un."

Section "${PRODUCT} (the program, its Start menu folder)" Program
  SectionIn RO
  Call CloseRunningCopy
  Call TakeOtherIni
  SetOutPath "$INSTDIR"
  File "/oname=Tessaloranth.exe" "${STAGE}/Tessaloranth.exe"
  File "/oname=README.txt" "${STAGE}/README.txt"
  ; The user's friends survive every update and re-installation.
  SetOverwrite off
  File "/oname=Tessaloranth.ini" "${STAGE}/Tessaloranth.ini"
  SetOverwrite on
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; A shortcut's working folder ("Start in") is the output folder, $INSTDIR: the program
  ; reads Tessaloranth.ini from its current directory.
  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\Tessaloranth.lnk" "$INSTDIR\Tessaloranth.exe"
  CreateShortcut "${MENU_FOLDER}\${EDIT_LINK}" "$SYSDIR\notepad.exe" '"$INSTDIR\Tessaloranth.ini"'

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tessaloranth.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Start ${PRODUCT} when I log on" StartAtLogOn
  SetOutPath "$INSTDIR"
  CreateShortcut "${STARTUP_LINK}" "$INSTDIR\Tessaloranth.exe"
SectionEnd

Section "-Finish"
  ${IfNot} ${SectionIsSelected} ${StartAtLogOn}
    Delete "${STARTUP_LINK}"
  ${EndIf}
  ${If} $WasRunning = 1
    Call StartProgram
  ${EndIf}
SectionEnd

Function .onInit
  SetShellVarContext current
  StrCpy $WasRunning 0
  StrCpy $OtherFolder ""
  Call CheckAccount
  ; An upgrade goes where the last installation went (unless /D names a folder).
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $INSTDIR != ""
    ${AndIfNot} ${FileExists} "${STARTUP_LINK}"
      ; The user turned starting at log-on off: an update leaves it off.
      !insertmacro UnselectSection ${StartAtLogOn}
    ${EndIf}
  ${EndIf}
  ${If} $INSTDIR == ""
    ; The user's programs folder, FOLDERID_UserProgramFiles (Windows 7 and later). The
    ; buffer it returns is freed with CoTaskMemFree whether the call succeeds or not.
    System::Call 'shell32::SHGetKnownFolderPath(g "{5CD7AEE2-2219-4A67-B85D-6C9CE15660CB}", i 0, p 0, *p .r1) i .r0'
    ${If} $0 = 0
      System::Call '*$1(&w${NSIS_MAX_STRLEN} .r2)'
      StrCpy $INSTDIR "$2\${PRODUCT}"
    ${Else}
      ; Windows Vista has no such folder; this is where later versions keep it.
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${EndIf}
    System::Call 'ole32::CoTaskMemFree(p r1)'
  ${EndIf}
FunctionEnd

; Started with the installation folder as its current directory, where its ini is.
Function StartProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\Tessaloranth.exe"'
FunctionEnd

; A copy that was running has been started again already: offer no second start.
Function FinishPageShow
  ${If} $WasRunning = 1
    ${NSD_Uncheck} $mui.FinishPage.Run
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
  StrCpy $WasRunning 0
FunctionEnd

Section "Uninstall"
  Call un.CloseRunningCopy
  Delete "${STARTUP_LINK}"
  Delete "${MENU_FOLDER}\Tessaloranth.lnk"
  Delete "${MENU_FOLDER}\${EDIT_LINK}"
  RMDir "${MENU_FOLDER}"
  Delete "$INSTDIR\Tessaloranth.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${If} ${FileExists} "$INSTDIR\Tessaloranth.ini"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Delete your list of friends too?$\r$\n$\r$\n$INSTDIR\Tessaloranth.ini$\r$\n$\r$\nChoose No to keep it for a later installation." /SD IDNO IDNO +2
    Delete "$INSTDIR\Tessaloranth.ini"
  ${EndIf}
  ; Only when nothing of the user's is left in it.
  RMDir "$INSTDIR"
SectionEnd
