// Shared helpers of the in-process Win32 tests.
