// Every family window the program registers opens offscreen for one of its
// rows (the first entry of the shipped device lists that names it) and is
// kept as a picture in the test artifacts: a window that cannot be started or
// drawn shows here.
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>
#include <set>
#include <string>

#include "devicelist/DeviceList.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/FamilyWindow.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"

namespace {

// The parameter text of the first entry of any shipped list that names the key.
std::string FirstEntryOf(const std::string& key) {
  for (const char* list : {"device3900.lst", "device3800.lst", "device3500.lst", "device3300.lst", "device617.lst"}) {
    std::FILE* f = std::fopen((std::string(BURNIX_DATA_DIR) + "/" + list).c_str(), "r");
    if (!f) continue;
    std::string line, found;
    while (found.empty() && ReadDeviceListLine(f, line)) {
      for (const auto& cls : DeviceClasses) {
        const auto entry = ParseDeviceLine(line, cls.code);
        if (!entry || entry->device.empty() || entry->device[0] == '-') continue;
        if (ParseDeviceParams(entry->params.c_str()).key == key) found = entry->params;
      }
    }
    std::fclose(f);
    if (!found.empty()) return found;
  }
  return {};
}

class FamilyWindowPicture : public test::BurnixTest {};

TEST_F(FamilyWindowPicture, EveryRegisteredWindowOpensForOneOfItsRowsAndDraws) {
  UseShippedData();
  ConnectProgrammer(3900);
  const QString dir = QString(BURNIX_TEST_OUTPUT_DIR) + "/family-windows";
  QDir().mkpath(dir);
  std::set<std::string> classes;
  int shown = 0;
  for (const FamilyKeyRow& row : FamilyKeyTable()) {
    if (!FamilyWindowBuilt(row.key) || !classes.insert(row.windowClass).second) continue;
    SCOPED_TRACE(row.key);
    const std::string params = FirstEntryOf(row.key);
    ASSERT_FALSE(params.empty()) << "no shipped entry names " << row.key;
    SetDeviceParams(params);
    SelectedDeviceIndex = ParseDeviceParams(params.c_str()).row;
    DeviceTitle = std::string(row.key) + ": " + params;
    TFamilyForm* form = FamilyWindow(row.key);
    ASSERT_NE(form, nullptr);
    form->show();
    form->StartSession();
    UsbFlush();
    // The chip windows accept the row (the IC tester has no device rows).
    if (auto* window = dynamic_cast<TFamilyWindow*>(form)) {
      EXPECT_EQ(window->CurrentRow(), SelectedDeviceIndex) << window->Msg->text().toStdString();
    }
    const QPixmap picture = form->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    EXPECT_GT(picture.height(), 100);
    EXPECT_TRUE(picture.save(dir + "/" + row.windowClass + ".png"));
    form->hide();
    ++shown;
  }
  EXPECT_GT(shown, 0);
  DestroyFamilyWindows();
}

}  // namespace
