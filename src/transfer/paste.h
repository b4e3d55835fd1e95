// Pasting the oldest received clip.
#pragma once

void PasteFromNetwork(bool synthesisePaste);
