// Every family window built into the program opens offscreen on one of its
// rows and draws itself: a picture of each is grabbed (and kept in AppDir for
// a look when the test fails).
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>

#include "devicelist/FamilyForm.h"
#include "devicelist/Selection.h"
#include "families/FamilyWindow.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"

namespace {

class FamilyWindowPicturesTest : public test::BurnixTest {};

TEST_F(FamilyWindowPicturesTest, EveryBuiltWindowOpensOnARowAndDraws) {
  UseShippedData();
  int drawn = 0;
  for (const FamilyKeyRow& k : FamilyKeyTable()) {
    if (!FamilyWindowBuilt(k.key)) continue;
    // The model-617 windows run on the 617, the others on a 3900.
    ConnectProgrammer(std::strstr(k.key, "617") ? 617 : 3900);
    TFamilyForm* form = FamilyWindow(k.key);
    ASSERT_NE(form, nullptr) << k.key;
    // The first row the window takes without further parameters.
    auto* w = dynamic_cast<TFamilyWindow*>(form);
    bool taken = false;
    for (int row = form->FirstDeviceRow(); row < std::max(form->DeviceRowCount(), 1) && !taken; ++row) {
      SetDeviceParams(std::string(k.key) + " " + std::to_string(row));
      SelectedDeviceIndex = row;
      SelectedDeviceName = "picture";
      form->show();
      form->StartSession();
      UsbFlush();
      taken = !w || w->CurrentRow() == row;
    }
    EXPECT_TRUE(taken) << k.key << " took none of its rows";
    const QImage picture = form->grab().toImage();
    ASSERT_FALSE(picture.isNull()) << k.key;
    EXPECT_GT(picture.width(), 100) << k.key;
    EXPECT_GT(picture.height(), 50) << k.key;
    // Something is drawn: not one flat colour.
    const QRgb first = picture.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < picture.height() && !varied; y += 3)
      for (int x = 0; x < picture.width() && !varied; x += 3) varied = picture.pixel(x, y) != first;
    EXPECT_TRUE(varied) << k.key;
    picture.save(QString::fromStdString(appDir + k.windowClass + ".png"));
    ++drawn;
  }
  DestroyFamilyWindows();
  EXPECT_GT(drawn, 0);
}

}  // namespace
