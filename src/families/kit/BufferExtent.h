#pragma once
// The start's buffer window: the shell's new buffer (a window filled with 0xFF
// when none is open; otherwise the loaded data stays), the family window shown
// beside it, and the buffer window's view, sum and saves set to the chosen
// device's extent (its last buffer byte).
class QWidget;
void OpenBufferAtExtent(QWidget& window, long long last);
// Opens the hex buffer window when none is open (a JEDEC load replaced it),
// keeping what DataBuffer holds: a chip read that follows fills it.
void OpenBufferKeepingData();
