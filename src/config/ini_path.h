// Where Tessaloranth.ini is read from.
#pragma once

#include <windows.h>

// The full path of Tessaloranth.ini: in the current directory, or, when that holds
// none, beside the executable (started from a Run key the current directory is the
// system folder). When neither exists, the current directory's. False when the path
// does not fit in capacity characters.
bool FindIniFile(wchar_t* path, DWORD capacity);
// The call that names the executable (GetModuleFileNameW); tests name another folder.
extern DWORD(WINAPI* ModuleFileName)(HMODULE module, LPWSTR name, DWORD size);
