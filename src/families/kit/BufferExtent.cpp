/*
 * Opens the hex buffer window for a family window, through the main form's new-buffer action when
 * there is one and directly otherwise, and sets its end to a device's last buffer byte.
 */
#include "families/kit/BufferExtent.h"

#include <QWidget>
#include <algorithm>
#include <vector>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"

void OpenBufferAtExtent(QWidget& window, long long last) {
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
  window.show();
  if (FileWin) {
    FileWin->SetLastAddress(last);
    FileWin->ShowBuffer();
  }
}

void OpenBufferKeepingData() {
  if (FileWin) return;
  // DataBuffer is copied before OpenBufferWindow and written back after it, so nothing that call
  // writes into DataBuffer survives.
  const std::vector<unsigned char> kept(DataBuffer, DataBuffer + DataBufferSize);
  OpenBufferWindow(false);
  std::copy(kept.begin(), kept.end(), DataBuffer);
}
