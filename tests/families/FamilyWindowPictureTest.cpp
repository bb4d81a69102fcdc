// Opens every registered family window offscreen on the first row the shipped
// device list names for it, and keeps a picture of it in the test artifacts.
#include <QDir>
#include <QPixmap>
#include <fstream>
#include <string>

#include "devicelist/FamilyForm.h"
#include "devicelist/Selection.h"
#include "families/memory/ParallelWindowSupport.h"

namespace {

class FamilyWindowPictureTest : public test::ParallelWindowTest {
 protected:
  void TearDown() override {
    DestroyFamilyWindows();
    ParallelWindowTest::TearDown();
  }
  // The parameter text of the first entry of the key in the 3900's list.
  static std::string FirstEntry(const std::string& key) {
    std::ifstream in(std::string(BURNIX_DATA_DIR) + "/device3900.lst");
    std::string line;
    while (std::getline(in, line)) {
      const auto comma = line.find(',');
      if (comma == std::string::npos || line.empty() || line[0] == '#' || line[0] == '/' || line[0] == ' ') continue;
      const std::string params = line.substr(comma + 1);
      if (params.rfind(key + " ", 0) == 0) return params;
    }
    return {};
  }
};

TEST_F(FamilyWindowPictureTest, EveryWindowOpensOnOneOfItsRows) {
  const QString dir = QString(BURNIX_TEST_OUTPUT_DIR) + "/family-windows";
  QDir().mkpath(dir);
  int opened = 0;
  for (const FamilyKeyRow& row : FamilyKeyTable()) {
    if (!FamilyWindowBuilt(row.key)) continue;
    const std::string params = FirstEntry(row.key);
    if (params.empty()) continue;
    SetDeviceParams(params);
    SelectedDeviceIndex = std::atoi(params.c_str() + params.find(' ') + 1);
    SelectedDeviceName = params;
    TFamilyForm* w = FamilyWindow(row.key);
    ASSERT_NE(w, nullptr) << row.key;
    w->show();
    w->StartSession();
    const QPixmap picture = w->grab();
    EXPECT_FALSE(picture.isNull()) << row.key;
    EXPECT_GT(picture.width(), 100) << row.key;
    EXPECT_GT(picture.height(), 100) << row.key;
    EXPECT_TRUE(picture.save(dir + "/" + row.key + ".png")) << row.key;
    w->hide();
    ++opened;
  }
  EXPECT_GE(opened, 5);
}

}  // namespace
