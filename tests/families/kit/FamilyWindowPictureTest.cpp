// Every family window that is built opens offscreen on one of its device-list
// entries and draws itself: a window that cannot lay out, start or paint on
// the rows its entries name shows up here before a user meets it.
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "devicelist/DeviceList.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "link/UsbCmd.h"
#include "platform/Modal.h"
#include "support/Fixture.h"

namespace {

class FamilyWindowPictureTest : public test::BurnixTest {};

// What a 1366x768 screen leaves a window under its title bar, above a panel.
constexpr int kUsableScreenWidth = 1366;
constexpr int kUsableScreenHeight = 700;

// The first entry of the model's list for each family key not seen yet.
std::vector<DeviceEntry> OneEntryPerKey(int model, std::set<std::string>& seen) {
  std::vector<DeviceEntry> entries;
  const std::string path = std::string(BURNIX_LISTS_DIR) + "/device" + std::to_string(model) + ".lst";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return entries;
  std::string line;
  while (ReadDeviceListLine(f, line)) {
    for (const auto& cls : DeviceClasses) {
      auto entry = ParseDeviceLine(line, cls.code);
      if (!entry || entry->device.empty() || entry->device[0] == '-') continue;
      const ParsedParams p = ParseDeviceParams(entry->params.c_str());
      if (p.hasKey && seen.insert(p.key).second) entries.push_back(*entry);
    }
  }
  std::fclose(f);
  return entries;
}

TEST_F(FamilyWindowPictureTest, EveryBuiltWindowOpensOnOneOfItsRowsAndDrawsItself) {
  UseShippedData();
  std::set<std::string> seen, opened;
  // Placement pictures a start shows are closed at once.
  platform::SetModalHandler([](QDialog&) { return int(QDialog::Rejected); });
  // The 3900 list carries most families; the 617's own windows are on its list.
  for (int model : {3900, 617}) {
    ConnectProgrammer(model);
    for (const DeviceEntry& e : OneEntryPerKey(model, seen)) {
      const ParsedParams p = ParseDeviceParams(e.params.c_str());
      if (!FamilyWindowBuilt(p.key)) continue;
      SetDeviceParams(e.params);
      SelectedDeviceIndex = p.row;
      std::memcpy(ExpectedIdBytes, p.id, sizeof ExpectedIdBytes);
      DeviceTitle = e.manufacturer + ": " + e.device;
      TFamilyForm* w = FamilyWindowFor(p.key);
      ASSERT_NE(w, nullptr) << p.key;
      w->show();
      w->StartSession();
      UsbFlush();
      const QPixmap picture = w->grab();
      ASSERT_FALSE(picture.isNull()) << p.key;
      EXPECT_GT(picture.width(), 100) << p.key;
      EXPECT_GT(picture.height(), 100) << p.key;
      EXPECT_LE(picture.width(), kUsableScreenWidth) << p.key;
      EXPECT_LE(picture.height(), kUsableScreenHeight) << p.key;
      // Not one flat colour: the controls were drawn.
      const QImage image = picture.toImage();
      std::set<QRgb> colours;
      for (int y = 0; y < image.height() && colours.size() < 3; y += 7)
        for (int x = 0; x < image.width() && colours.size() < 3; x += 7) colours.insert(image.pixel(x, y));
      EXPECT_GE(colours.size(), 3u) << p.key;
      // BURNIX_PICTURE_DIR keeps the pictures for a look; else they go with AppDir.
      const char* dir = std::getenv("BURNIX_PICTURE_DIR");
      const std::string folder = dir && *dir ? std::string(dir) + "/" : appDir;
      EXPECT_TRUE(picture.save(QString::fromStdString(folder + p.key + ".png"))) << p.key;
      w->hide();
      opened.insert(p.key);
    }
  }
  for (const char* key : {"P89C51", "P89C5WD", "AT89X8252", "AT89S5X", "AT89S8253", "P16C84", "P16F87X", "P16F628", "P16F7X",
                          "P16C61", "PIC16FEE", "PIC1687XA", "PIC16F", "P16CXXX", "PIC16F630", "PIC12F", "P16F628A",
                          "PIC12F6XX", "PIC16F882", "P93", "P93X16", "ST93S", "P93C617", "P93C617X16", "AT25SPI", "SST25",
                          "ACTRANS25", "AK64SCI", "BR90", "X5045", "P24", "P24C617", "P27", "PW27", "SST27SF", "DSRAM", "TESTRAM",
                          "P29F640", "F640", "MX29X161X", "SST49LF008", "I82802",
                          "I27CX", "HN29AND", "PHI8758", "PHI87591", "V87C58", "IS89C52",
                          "AT28C256", "AT28CX", "P2816", "PI28F", "SST28VF040", "PI28F001", "X28C", "AT90S8515", "AT90S8535",
                          "AT90S2333", "ATTINY28", "AT90S", "AT90S8515S", "ATMEGAX", "ATMEGA48", "ATTINY2313", "ATMEGA161",
                          "ATMEGA162", "ATMEGA163", "AT90S2323", "ATTINY1", "ATTINY2", "AT90S2323HI",
                          "P18FXX2", "P18F4XXX", "P18CXXX", "PHI89C51", "PHI89NEW", "PHI89RX2", "P89C51RX2XX",
                          "EMC78P156E", "EMC78P447", "EMC78P451", "EMC78P153", "EMC78P458", "P12C508", "P16C505",
                          "P12F508", "PIC16F5XX", "PIC16F5X", "P16C54", "P16C57",
                          "W78E516", "W7851", "PHI87LP",
                          "SM59064", "SM59128", "SM59D04",
                          "P2051", "P97C2051", "SM894051", "T89C51RD2", "T89C51RC2", "AT89C51RD2",
                          "SST89E564", "P89V51RD2", "SST89E554", "SST89C5X",
                          "W79E82X", "STC12CX", "P89LPC932", "LPC901",
                          "SN8P1602", "SN8P2602",
                          "MDT2000", "MDT2051", "MDT10P7X", "MDT10P8PIN", "P22V10", "AMI22CV10", "PIC30F", "P17C4X",
                          "DS89C4X0", "DS87C520", "TP2804", "TP2808",
                          "HTOTP", "CR80PX00",
                          "SM8951", "SM89516", "PSM2952", "MSU2958", "MSU2964", "STC89", "STC516X2"})
    EXPECT_EQ(opened.count(key), 1u) << key;
  DestroyFamilyWindows();
  platform::SetModalHandler(nullptr);
}

}  // namespace
