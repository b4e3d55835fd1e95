// The system's own text for an error number (a Win32 or Winsock error).
#pragma once

#include <cstddef>
#include <cstdint>

// The message as UTF-8 in out (capacity bytes, whole characters), without the line break
// and full stop it ends with; an empty text when the system has none.
void SystemMessageUtf8(uint32_t error, char* out, size_t capacity);
