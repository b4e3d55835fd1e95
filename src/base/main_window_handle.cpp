#include "base/main_window_handle.h"

HWND MainWindow = nullptr;
