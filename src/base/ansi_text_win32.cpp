// The system's ANSI code page through the platform's conversions.
#include <windows.h>

#include <cstdlib>

#include "base/ansi_text.h"
#include "base/utf_text.h"

size_t AnsiToUtf16(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity) {
  if (length == 0) return 0;
  const char* narrow = reinterpret_cast<const char*>(bytes);
  int needed = MultiByteToWideChar(CP_ACP, 0, narrow, static_cast<int>(length), nullptr, 0);
  if (needed <= 0) return 0;
  if (static_cast<size_t>(needed) <= capacity) {
    MultiByteToWideChar(CP_ACP, 0, narrow, static_cast<int>(length), reinterpret_cast<wchar_t*>(out), needed);
    return static_cast<size_t>(needed);
  }
  // Too small for the whole: the conversion writes nothing then, so it goes through a
  // block of its own and as many whole characters as fit are copied.
  if (capacity == 0) return static_cast<size_t>(needed);
  char16_t* whole = static_cast<char16_t*>(std::malloc(static_cast<size_t>(needed) * sizeof(char16_t)));
  if (!whole) return static_cast<size_t>(needed);
  MultiByteToWideChar(CP_ACP, 0, narrow, static_cast<int>(length), reinterpret_cast<wchar_t*>(whole), needed);
  size_t fits = Utf16CutLength(whole, static_cast<size_t>(needed), capacity);
  for (size_t i = 0; i < fits; ++i) out[i] = whole[i];
  std::free(whole);
  return static_cast<size_t>(needed);
}

size_t Utf16ToAnsi(const char16_t* units, size_t length, uint8_t* out, size_t capacity, bool* lossy) {
  *lossy = false;
  if (length == 0) return 0;
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(units);
  char* narrow = reinterpret_cast<char*>(out);
  // Without WC_NO_BEST_FIT_CHARS a character the code page lacks may become a look-alike
  // ("ā" as "a") without the default character being reported: the loss would go unseen.
  // A UTF-8 code page takes neither the flag nor the report, and loses nothing.
  bool utf8 = GetACP() == CP_UTF8;
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* report = utf8 ? nullptr : &usedDefault;
  int needed =
      WideCharToMultiByte(CP_ACP, flags, wide, static_cast<int>(length), nullptr, 0, nullptr, report);
  if (needed <= 0) return 0;
  if (static_cast<size_t>(needed) <= capacity)
    WideCharToMultiByte(CP_ACP, flags, wide, static_cast<int>(length), narrow, needed, nullptr, report);
  *lossy = usedDefault != FALSE;
  return static_cast<size_t>(needed);
}
