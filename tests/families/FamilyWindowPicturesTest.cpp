// Every registered family window opens offscreen on the first entry of the
// shipped device list that names it, starts on it and is drawn: a picture of
// each lands in the test artifacts, for a reviewer's eye.
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/MainForm.h"
#include "devicelist/DeviceList.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "support/Fixture.h"

namespace {

class FamilyWindowPicturesTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    UseShippedData();
    ConnectProgrammer(3900);
  }
  void TearDown() override {
    DestroyFamilyWindows();
    BurnixTest::TearDown();
  }
};

// The first entry of the 3900's list for each key: its parameter text and title.
std::map<std::string, std::pair<std::string, std::string>> FirstEntries() {
  std::map<std::string, std::pair<std::string, std::string>> first;
  const std::string path = std::string(BURNIX_LISTS_DIR) + "/device3900.lst";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return first;
  std::string line;
  while (ReadDeviceListLine(f, line)) {
    const unsigned char c = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
    if (c <= 0x20 || c == '#' || c == '-' || c == '/') continue;
    std::optional<DeviceEntry> entry;
    for (const auto& cls : DeviceClasses)
      if (!entry) entry = ParseDeviceLine(line, cls.code);
    if (!entry || entry->device.empty() || entry->device[0] == '-') continue;
    const ParsedParams p = ParseDeviceParams(entry->params.c_str());
    if (p.hasKey && !first.count(p.key)) first[p.key] = {entry->params, entry->device};
  }
  std::fclose(f);
  return first;
}

TEST_F(FamilyWindowPicturesTest, EveryBuiltWindowOpensOnARowAndIsDrawn) {
  new TMainForm;
  const auto entries = FirstEntries();
  std::filesystem::create_directories(std::string(BURNIX_TEST_OUTPUT_DIR) + "/family-windows");
  int drawn = 0;
  for (const FamilyKeyRow& row : FamilyKeyTable()) {
    if (!FamilyWindowBuilt(row.key)) continue;
    const auto it = entries.find(row.key);
    if (it == entries.end()) continue;  // another key of the same window has the entry
    SetDeviceParams(it->second.first);
    SelectedDeviceIndex = ParseDeviceParams(it->second.first.c_str()).row;
    SelectedDeviceName = it->second.second;
    DeviceTitle = it->second.second;
    TFamilyForm* w = FamilyWindow(row.key);
    ASSERT_NE(w, nullptr) << row.key;
    w->show();
    w->StartSession();
    const QImage picture = w->grab().toImage();
    EXPECT_FALSE(picture.isNull()) << row.key;
    EXPECT_GT(picture.width(), 100) << row.key;
    EXPECT_GT(picture.height(), 100) << row.key;
    EXPECT_TRUE(picture.save(QString("%1/family-windows/%2.png").arg(BURNIX_TEST_OUTPUT_DIR, row.windowClass)))
        << row.key;
    w->hide();
    ++drawn;
  }
  EXPECT_GT(drawn, 0);
}

}  // namespace
