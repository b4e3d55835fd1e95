// Placeholder until the configuration reader lands.
#include "config/config.h"

int32_t ConfiguredPort = 0;
SOCKET ReceiveSocket = INVALID_SOCKET;

void LoadConfiguration() {}
uint16_t ParseHotkeySpec(char**, bool, int32_t) { return 0; }
