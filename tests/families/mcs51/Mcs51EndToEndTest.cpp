// The AT89 parts as a user meets them: the entry picked from the shipped list,
// the part put in the socket by its BURNIX_SOCKET name, the window the
// dispatcher opens, Program -> Verify -> Read, Erase -> Blank, and Run.
#include <QLineEdit>
#include <cstdio>
#include <cstring>

#include "devicelist/Dispatcher.h"
#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/DeviceList.h"
#include "devicelist/TypeDlg.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "sim/SocketChips.h"

namespace {

class Mcs51EndToEndTest : public test::Mcs51WindowTest {
 protected:
  // The 3900 list's entry for a device name.
  static DeviceEntry Entry(const std::string& device) {
    const std::string path = std::string(BURNIX_LISTS_DIR) + "/device3900.lst";
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::string line;
    DeviceEntry found;
    while (f && ReadDeviceListLine(f, line))
      if (auto e = ParseDeviceLine(line, "MPU"); e && e->manufacturer == "ATMEL" && e->device == device) found = *e;
    if (f) std::fclose(f);
    return found;
  }
};

TEST_F(Mcs51EndToEndTest, PickedFromTheListAndWorkedOnTheVirtualChip) {
  struct Case {
    const char* device;
    const char* chip;
    int size;
  } cases[] = {{"AT89C51", "at89c51", 0x1000},   {"AT89C52", "at89c52", 0x2000},
               {"AT89C52*P44", "at89c52p44", 0x2000}, {"AT89C55WD", "at89c55wd", 0x5000},
               {"AT89LS8252", "at89ls8252", 0x2800}, {"AT89S52", "at89s52", 0x2000}};
  new TMainForm;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const DeviceEntry e = Entry(c.device);
    ASSERT_FALSE(e.params.empty());
    vp->ClearSocket();
    ASSERT_TRUE(sim::InsertSocketChip(*vp, c.chip));
    auto* chip = dynamic_cast<sim::Mcs51Chip*>(vp->socket.front().get());
    ASSERT_NE(chip, nullptr);
    vp->KeepHistory(false);
    settings.detectPins = true;
    const ParsedParams p = ParseDeviceParams(e.params.c_str());
    SetDeviceParams(e.params);
    SelectedDeviceIndex = p.row;
    std::memcpy(ExpectedIdBytes, p.id, sizeof ExpectedIdBytes);
    DeviceTitle = e.manufacturer + ": " + e.device;
    auto* w = dynamic_cast<TMcs51Frame*>(FamilyWindowFor(p.key));
    ASSERT_NE(w, nullptr);
    w->StartSession();
    ASSERT_EQ(w->CurrentRow(), p.row);
    Pattern(c.size, c.size + 1);
    w->WriteClick();
    EXPECT_TRUE(CellsMatchBuffer(*chip, c.size));
    w->VerifyClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "OK");
    std::fill(DataBuffer, DataBuffer + c.size, 0);
    w->ReadRom();
    EXPECT_TRUE(CellsMatchBuffer(*chip, c.size));
    w->EraseClick();
    w->BlankClick();
    EXPECT_EQ(OpAbort, 0);
    EXPECT_EQ(chip->cells[0], 0xFF);
    // Run with auto-run: two chips, then the user leaves the wait.
    Pattern(c.size, 3);
    settings.autoRun = true;
    settings.answers = {1, 1, 0};
    settings.waits = 0;
    w->Button1Click();
    settings.autoRun = false;
    EXPECT_EQ(settings.waits, 3);
    EXPECT_TRUE(CellsMatchBuffer(*chip, c.size));
    EXPECT_NE(chip->locks, 0);
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
  EXPECT_EQ(MainForm->Edit1->text(), "12");
}

}  // namespace
