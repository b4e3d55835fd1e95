#include "transfer/foreground_integrity.h"

ReportedIntegrity (*ReadWindowIntegrity)(HWND window) = WindowIntegrity;

namespace {

ReportedIntegrity Failed(DWORD error) {
  ReportedIntegrity result;
  result.query = error == ERROR_ACCESS_DENIED ? kIntegrityDenied : kIntegrityUnknown;
  result.level = 0;
  return result;
}

// The last sub-authority of the token's mandatory label is its level.
ReportedIntegrity ProcessIntegrity(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return Failed(GetLastError());
  DWORD label[32];  // a TOKEN_MANDATORY_LABEL and its SID, aligned as the structure needs
  DWORD needed = 0;
  BOOL read = GetTokenInformation(token, TokenIntegrityLevel, label, sizeof label, &needed);
  DWORD error = GetLastError();
  CloseHandle(token);
  if (!read) return Failed(error);
  PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(label)->Label.Sid;
  UCHAR count = *GetSidSubAuthorityCount(sid);
  if (count == 0) return Failed(ERROR_INVALID_SID);
  ReportedIntegrity result;
  result.query = kIntegrityKnown;
  result.level = *GetSidSubAuthority(sid, count - 1u);
  return result;
}

}  // namespace

ReportedIntegrity OwnIntegrity() {
  return ProcessIntegrity(GetCurrentProcess());
}

ReportedIntegrity WindowIntegrity(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == 0) return Failed(ERROR_INVALID_WINDOW_HANDLE);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return Failed(GetLastError());
  ReportedIntegrity result = ProcessIntegrity(process);
  CloseHandle(process);
  return result;
}

bool ForegroundTakesOurKeys() {
  HWND foreground = GetForegroundWindow();
  if (!foreground) return true;
  return KeysReachProcess(OwnIntegrity(), ReadWindowIntegrity(foreground));
}
