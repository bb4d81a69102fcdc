// The 22V10 and 22CV10 windows as a user takes them: an entry of the shipped
// 3900 list, the part put in the socket by its BURNIX_SOCKET name, the window
// the dispatcher opens, a ".JED" file loaded through the main window, Erase,
// Blank, Program, Verify and Read, and the map saved again. The file is one
// another JEDEC tool (jedutil) wrote from a map our writer saved
// (tests/fixtures/p22v10_map.cc says how).
#include <QLineEdit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/DeviceList.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/pld/Jedec.h"
#include "families/pld/PldFile.h"
#include "families/pld/PldFrame.h"
#include "families/pld/PldTestSupport.h"
#include "link/LinkGlobals.h"
#include "sim/pld/Pld22V10Chips.h"
#include "sim/SocketChips.h"
#include "support/Fixture.h"

namespace {

constexpr int kRoadMapFuses = 5892;
constexpr int kArrayFuses = 5808;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The map of tests/fixtures/p22v10_map.cc.
std::vector<char> FixtureMap() {
  std::vector<char> f(kRoadMapFuses, '1');
  for (int n = 0; n < kArrayFuses; ++n) f[static_cast<std::size_t>(n)] = ((n % 44 + 3 * (n / 44)) % 7 == 0) ? '0' : '1';
  for (int k = 0; k < 20; k += 4) f[static_cast<std::size_t>(kArrayFuses + k)] = '0';
  const char* ues = "BURNIX22";
  for (int i = 0; i < 64; ++i) f[static_cast<std::size_t>(5828 + i)] = ((ues[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return f;
}

class Pld22V10RoadTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    UseShippedData();
    ConnectProgrammer(3900);
    test::OpenMainWindowWithFormatDialog();
  }
  static DeviceEntry Entry(const std::string& device) {
    const std::string path = std::string(BURNIX_LISTS_DIR) + "/device3900.lst";
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::string line;
    DeviceEntry found;
    while (f && ReadDeviceListLine(f, line))
      if (auto e = ParseDeviceLine(line, "PLD"); e && e->device == device) found = *e;
    if (f) std::fclose(f);
    return found;
  }
  // The part of this BURNIX_SOCKET name alone in the socket (null if none).
  sim::Pld22V10Chip* PutInSocket(const char* name) {
    vp->ClearSocket();
    if (!sim::InsertSocketChip(*vp, name)) return nullptr;
    vp->KeepHistory(false);
    return dynamic_cast<sim::Pld22V10Chip*>(vp->socket.front().get());
  }
  // The entry picked in the selection dialog: its parameters and row set as
  // the dialog sets them, its window opened and started (null if none).
  static TPldFrame* OpenFromList(const DeviceEntry& e) {
    const ParsedParams p = ParseDeviceParams(e.params.c_str());
    SetDeviceParams(e.params);
    SelectedDeviceIndex = p.row;
    SelectedDeviceName = e.device;
    DeviceTitle = e.manufacturer + ": " + e.device;
    auto* w = dynamic_cast<TPldFrame*>(FamilyWindowFor(p.key));
    if (w) w->StartSession();
    return w;
  }
};

TEST_F(Pld22V10RoadTest, OurWriterAndJedutilAgreeOnTheMap) {
  const std::vector<char> map = FixtureMap();
  jedec::WriteRequest q;
  const std::vector<unsigned char> fuses(map.begin(), map.end());
  q.fuses = fuses.data();
  q.count = kRoadMapFuses;
  q.lineWidth = 44;
  q.device = jedec::DeviceLine(44, 132);
  // What jedutil was given; a writer that changes needs the fixtures made again.
  EXPECT_EQ(jedec::Write(q), Fixture("p22v10_burnix.jed"));
  // jedutil's file: "L00000" fields of 32 fuses, "F1", its own checksums.
  const std::string theirs = Fixture("p22v10_jedutil.jed");
  ASSERT_NE(theirs.find("F1*"), std::string::npos);
  ASSERT_NE(theirs.find("L00032 "), std::string::npos);
  const jedec::ReadResult r = jedec::Read(theirs, DataBufferSize);
  EXPECT_FALSE(r.ChecksumMismatch());
  EXPECT_EQ(r.transmission, r.transmissionComputed);
  EXPECT_EQ(r.Extent(), kRoadMapFuses);
  // The fuse window's reader takes it into the map it came from.
  OpenPldFileWindow();
  std::memset(DataBuffer, 'x', 6000);
  ASSERT_TRUE(PldFileW->LoadJedec(WriteFile("theirs.jed", theirs)).opened);
  for (int n = 0; n < kRoadMapFuses; ++n) ASSERT_EQ(DataBuffer[n], map[static_cast<std::size_t>(n)]) << "fuse " << n;
}

TEST_F(Pld22V10RoadTest, PickedFromTheListProgrammedFromAJedFileAndReadBack) {
  struct Case {
    const char* device;
    const char* chip;
    bool readsWholeMap;  // the 22CV10 Read reads the array only
  } cases[] = {{"GAL22V10", "gal22v10", true},  {"GAL22V10B", "atf22v10b", true}, {"ATF22V10B", "atf22v10b", true},
               {"22CV10", "22cv10", false},    {"22CV10A", "22cv10a", false},    {"22CV10A+", "22cv10a", false},
               {"22CV10Z", "22cv10z", false}};
  const std::vector<char> map = FixtureMap();
  const std::string file = WriteFile("design.jed", Fixture("p22v10_jedutil.jed"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const DeviceEntry e = Entry(c.device);
    ASSERT_FALSE(e.params.empty());
    sim::Pld22V10Chip* chip = PutInSocket(c.chip);
    ASSERT_NE(chip, nullptr);

    dialogs.files.push_back(file);
    MainForm->LoadFileClick();
    ASSERT_NE(PldFileW, nullptr);

    TPldFrame* w = OpenFromList(e);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->CurrentRow(), ParseDeviceParams(e.params.c_str()).row);

    w->EraseClick();
    w->BlankClick();
    EXPECT_EQ(OpAbort, 0);
    w->WriteClick();
    w->VerifyClick();
    EXPECT_EQ(OpAbort, 0);
    for (int n = 0; n < kRoadMapFuses; ++n) ASSERT_EQ(chip->Fuse(n), map[static_cast<std::size_t>(n)] - '0') << n;
    std::memset(DataBuffer, c.readsWholeMap ? '0' : 'x', c.readsWholeMap ? 6000 : kArrayFuses);
    w->ReadRom();
    EXPECT_EQ(OpAbort, 0);
    dialogs.files.push_back(appDir + "back.jed");
    MainForm->SaveBufClick();
    const jedec::ReadResult back = jedec::Read(ReadFile(appDir + "back.jed"), DataBufferSize);
    EXPECT_FALSE(back.ChecksumMismatch());
    for (int n = 0; n < kRoadMapFuses; ++n) ASSERT_EQ(back.FuseChar(n), map[static_cast<std::size_t>(n)]) << "fuse " << n;
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

// A used part in the socket, a ".JED" file loaded, the window opened from
// the list and Run pressed with its boxes as they open: the chip is erased,
// programmed from the map and verified, and counted.
TEST_F(Pld22V10RoadTest, RunAsTheWindowOpensErasesProgramsAndVerifies) {
  const struct {
    const char* device;
    const char* chip;
    const char* done;
  } cases[] = {{"ATF22V10B", "atf22v10b", "OK"}, {"22CV10", "22cv10", "Achieved!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    const DeviceEntry e = Entry(c.device);
    ASSERT_FALSE(e.params.empty());
    sim::Pld22V10Chip* chip = PutInSocket(c.chip);
    ASSERT_NE(chip, nullptr);
    for (auto& column : chip->array) std::fill(column.begin(), column.end(), 0);
    dialogs.Clear();
    dialogs.files.push_back(WriteFile("design.jed", Fixture("p22v10_jedutil.jed")));
    MainForm->LoadFileClick();
    ASSERT_NE(PldFileW, nullptr);
    TPldFrame* w = OpenFromList(e);
    ASSERT_NE(w, nullptr);
    const std::string counted = MainForm->Edit1->text().toStdString();

    w->Button1Click();
    EXPECT_EQ(w->Msg->text().toStdString(), c.done);
    EXPECT_EQ(OpAbort, 0);
    EXPECT_EQ(chip->erases, 1);
    EXPECT_FALSE(chip->secured);
    const std::vector<char> map = FixtureMap();
    for (int n = 0; n < kRoadMapFuses; ++n) ASSERT_EQ(chip->Fuse(n), map[static_cast<std::size_t>(n)] - '0') << n;
    EXPECT_EQ(MainForm->Edit1->text().toStdString(), std::to_string(std::stoi(counted) + 1));
    EXPECT_TRUE(dialogs.Texts().empty());
  }
}

// The 22V10 opened from the list on a loaded ".JED", and nothing in the
// socket: every button says so before it works the chip. The loaded map
// stays, no engine command goes out, no supply stays on, and Run counts no
// chip.
TEST_F(Pld22V10RoadTest, AnEmptySocketIsRefusedBeforeTheChipIsWorked) {
  const DeviceEntry e = Entry("ATF22V10B");
  ASSERT_FALSE(e.params.empty());
  vp->ClearSocket();
  dialogs.files.push_back(WriteFile("design.jed", Fixture("p22v10_jedutil.jed")));
  MainForm->LoadFileClick();
  ASSERT_NE(PldFileW, nullptr);
  TPldFrame* w = OpenFromList(e);
  ASSERT_NE(w, nullptr);
  const std::vector<char> map = FixtureMap();
  const std::string counted = MainForm->Edit1->text().toStdString();
  const struct {
    const char* button;
    void (TPldFrame::*handler)();
  } cases[] = {{"Read", &TPldFrame::ReadRom},     {"Erase", &TPldFrame::EraseClick},
               {"Blank", &TPldFrame::BlankClick}, {"Programme", &TPldFrame::WriteClick},
               {"Verify", &TPldFrame::VerifyClick}, {"Security", &TPldFrame::SecrityClick},
               {"Run", &TPldFrame::Button1Click}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    dialogs.Clear();
    vp->ClearTrace();
    OpAbort = 0;
    w->Msg->setText("OK");
    (w->*c.handler)();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"No chip placed!\n"});
    EXPECT_EQ(w->Msg->text().toStdString(), "No chip placed!");
    EXPECT_EQ(OpAbort, 1);
    for (const std::string& command : vp->CommandTexts())
      ASSERT_FALSE(command.rfind("38", 0) == 0 || command == "39" || command.rfind("0a 12", 0) == 0)
          << "the chip was worked: " << command;
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    for (int n = 0; n < kRoadMapFuses; ++n) ASSERT_EQ(DataBuffer[n], map[static_cast<std::size_t>(n)]) << "fuse " << n;
    EXPECT_EQ(MainForm->Edit1->text().toStdString(), counted);
  }
}

}  // namespace
