#pragma once
// What the PLD window tests share.
#include <QDialog>

#include "app/MainForm.h"
#include "buffer/FileFormat.h"
#include "platform/Modal.h"

namespace test {

// The main window and the file-format dialog, which confirms the format the
// file's extension chose: the Load and Save commands run as a user who
// clicks "Yes" would run them.
inline void OpenMainWindowWithFormatDialog() {
  new TMainForm;
  FileFormat = new TFileFormat;
  platform::SetModalHandler([](QDialog& shown) {
    auto* d = qobject_cast<TFileFormat*>(&shown);
    if (!d) return 0;
    d->OKBtnClick();
    return d->result();
  });
}

}  // namespace test
