/* A stand-in that a planter would put beside a program under a system library's name:
   it only says that it was loaded, in an environment variable of the process. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableW(L"TESS_PLANTED_LIBRARY", L"loaded");
  return TRUE;
}
