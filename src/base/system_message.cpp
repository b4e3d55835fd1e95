#include "base/system_message.h"

#include <windows.h>

#include "base/utf_text.h"

void SystemMessageUtf8(uint32_t error, char* out, size_t capacity) {
  wchar_t wide[256];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                wide, ARRAYSIZE(wide), nullptr);
  while (length > 0 && (wide[length - 1] == L'\r' || wide[length - 1] == L'\n' || wide[length - 1] == L' ' ||
                        wide[length - 1] == L'.'))
    --length;
  uint8_t whole[3 * ARRAYSIZE(wide)];
  size_t bytes = Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide), length, whole, sizeof whole);
  size_t kept = Utf8CutLength(whole, bytes, capacity - 1);
  CopyMemory(out, whole, kept);
  out[kept] = '\0';
}
