; The setup program of Tessaloranth: installs it for the current user only, with no
; administrator rights, into the user's own programs folder.
;
; scripts/release builds it; the numbers and files come from there:
;   makensis -DVERSION=1.2.3.4 -DSTAGE=DIR -DICON=FILE -DOUTFILE=FILE installer/Tessaloranth.nsi
; STAGE holds Tessaloranth.exe, the example Tessaloranth.ini and README.txt.
;
; Command line of the setup: /S installs silently (with the log-on shortcut), /D=FOLDER
; (last) installs elsewhere. The uninstaller also takes /S; it then keeps Tessaloranth.ini.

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

; CloseRunningCopy and un.CloseRunningCopy: posts WM_CLOSE to the program's window and
; waits for its process to end, so that its files can be replaced or removed. Sets
; WasRunning. When the program does not end, the user may retry or cancel (a silent run
; cancels); cancelling aborts the installation or the removal.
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
    DetailPrint "Closing the running ${PRODUCT}"
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i 0 r1) i'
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
