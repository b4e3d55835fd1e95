// Libraries that the program loads while it runs come from the system folder only, so
// that a file of the same name beside the program or in the current directory (a
// Downloads folder) is never loaded in their place.
#pragma once

#include <windows.h>

// At start: the process's default search for libraries becomes the system folder alone,
// where the system has SetDefaultDllDirectories (Windows 8, or Vista and 7 with update
// KB2533623). True when it was set.
bool RestrictLibrarySearch();
// The system library name (for example L"shcore.dll") from the system folder:
// LoadLibraryExW with LOAD_LIBRARY_SEARCH_SYSTEM32 where the system takes that flag,
// else LoadLibraryW with the folder's full path. nullptr when it cannot be had.
HMODULE LoadSystemLibrary(const wchar_t* name);
// The same for a library that the program's manifest redirects to a side-by-side
// assembly (comctl32.dll, to the common controls 6): the redirection is looked up before
// any folder, so where the search flag is missing the bare name is loaded rather than
// the system folder's older copy.
HMODULE LoadRedirectedSystemLibrary(const wchar_t* name);

// Whether the system takes the LOAD_LIBRARY_SEARCH_* flags: kernel32 exports
// AddDllDirectory. Replaceable, so that a test can play a system without them.
extern bool (*SystemHasSearchFlags)();
