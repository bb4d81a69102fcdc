// The Qt message boxes as a user sees them.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "platform/QtDialogs.h"

namespace {

struct Seen {
  int width = 0;
  int captionWidth = 0;
};

// Measures the next box as it opens and closes it.
void MeasureNextBox(Seen& seen) {
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
    seen.width = box->width();
    box->done(0);
  });
}

// A short message under a long caption: the box is as wide as the caption
// plus the title bar's buttons, not just as wide as its text.
TEST(QtDialogsTest, ABoxIsWideEnoughForItsCaption) {
  platform::QtDialogService dialogs;
  Seen seen;
  MeasureNextBox(seen);
  dialogs.MessageBoxFlags("A caption much longer than the message under it", "OK", platform::MB_OK);
  ASSERT_GT(seen.captionWidth, 0) << "no box opened";
  EXPECT_GE(seen.width, seen.captionWidth + 100);

  MeasureNextBox(seen = {});
  dialogs.MessageDlg("OK", platform::DlgType::Confirmation, platform::mbYes | platform::mbNo);
  ASSERT_GT(seen.captionWidth, 0) << "no box opened";
  EXPECT_GE(seen.width, seen.captionWidth + 100);
}

}  // namespace
