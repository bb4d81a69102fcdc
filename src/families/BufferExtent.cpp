/*
 * Opens a new buffer, shows the window, then sets the buffer's last address and redisplays it.
 */
#include "families/BufferExtent.h"

#include <QWidget>

#include "app/MainForm.h"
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
