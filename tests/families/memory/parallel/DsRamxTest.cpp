// TDsRAM on the virtual programmer: the WE# strobe per row, Program and Verify
// from DeviceStart and BufferStart, the random test that gives the buffer
// back, and a write/verify/test on a 62512 static RAM and a DS1230 NVRAM.
#include <QLineEdit>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/memory/parallel/DsRamx.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/LinkGlobals.h"

namespace {

// Row indices into TDsRAM's table, passed as "DSRAM n".
constexpr int kDs1220 = 1;
constexpr int kDs1230 = 4;
constexpr int k62512 = 5;

class DsRAMxTest : public test::ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    w = std::make_unique<TDsRAM>();
  }
  void TearDown() override {
    w.reset();
    ParallelWindowTest::TearDown();
  }
  // The leg count comes from the row's VCC socket pin, which sits at 20 + legs / 2. For example,
  // VCC on socket pin 34 gives (34 - 20) * 2 = 28 legs.
  std::shared_ptr<sim::StaticRam> StartWithRam(int row) {
    Start(*w, "DSRAM " + std::to_string(row));
    const auto& r = w->Row();
    sim::ParallelPinMap map = sim::Eprom27PinMap((r.VccPin - 20) * 2);
    map.highAddressPins = w->AddressPins;
    map.we = r.WePin;
    // The chip's size is LastAddress + 1. The third argument is the negation of the row's Volatile
    // flag, which is what separates the 62512 and DS1230 cases below.
    auto chip = std::make_shared<sim::StaticRam>(map, r.LastAddress + 1, !r.Volatile);
    sim::Place(*vp, chip);
    return chip;
  }
  std::unique_ptr<TDsRAM> w;
};

TEST_F(DsRAMxTest, BothKeysOpenTheOneWindow) {
  TFamilyForm* form = FamilyWindowFor("DSRAM");
  ASSERT_NE(dynamic_cast<TDsRAM*>(form), nullptr);
  // Both keys resolve to the same dispatcher instance, which is destroyed at the end.
  EXPECT_EQ(FamilyWindowFor("TESTRAM"), form);
  DestroyFamilyWindows();
}

TEST_F(DsRAMxTest, TheDs1220IsStrobedOnItsPinAndTheOthersWith0x2C) {
  auto chip = StartWithRam(kDs1220);
  DataBuffer[0] = 0x99;
  w->WriteClick();
  auto all = vp->CommandTexts();
  // This run is the DS1220 row's sequence, where no "2c" may appear at all.
  const std::vector<std::string> byte2716 = {"12 99", "09 1d", "08 1d", "28"};
  EXPECT_NE(std::search(all.begin(), all.end(), byte2716.begin(), byte2716.end()), all.end()) << vp->TraceText();
  EXPECT_EQ(std::count(all.begin(), all.end(), "2c"), 0);
  EXPECT_EQ(chip->cells[0], 0x99);
  // Emptying the socket leaves only the next row's chip placed; DataBuffer[0] stays 0x99 for the
  // DS1230 pass.
  vp->ClearSocket();

  chip = StartWithRam(kDs1230);
  w->WriteClick();
  all = vp->CommandTexts();
  const std::vector<std::string> byte = {"12 99", "2c", "28"};
  EXPECT_NE(std::search(all.begin(), all.end(), byte.begin(), byte.end()), all.end());
  // One "2c" per byte, since no fields were typed and the length is the whole row.
  EXPECT_EQ(std::count(all.begin(), all.end(), "2c"), 0x8000);
  EXPECT_EQ(chip->cells[0], 0x99);
}

TEST_F(DsRAMxTest, ProgramAndVerifyStartAtDeviceStartFromBufferStart) {
  auto chip = StartWithRam(kDs1230);
  std::fill(DataBuffer, DataBuffer + 0x10000, 0x00);
  std::fill(DataBuffer + 0x1000, DataBuffer + 0x1400, 0x77);
  // Buffer start 0x1000, device start 0x400, length 0x200.
  test::TypeFields(*w, 0x1000, 0x400, 0x200);
  vp->KeepHistory(false);
  w->WriteClick();
  EXPECT_EQ(chip->writes, 0x400);  // one whole block
  // Cell 0x3FF lies below the device start, so it keeps 0xFF, while 0x400 to 0x7FF take buffer
  // bytes 0x1000 to 0x13FF.
  EXPECT_EQ(chip->cells[0x3FF], 0xFF);
  EXPECT_EQ(chip->cells[0x400], 0x77);
  EXPECT_EQ(chip->cells[0x7FF], 0x77);
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  // 0x5FF is the last byte of the typed span (0x400 + 0x200 - 1), so Verify reaches exactly this
  // far.
  chip->cells[0x5FF] = 0;
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "Error!!!");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(DsRAMxTest, ReadChecksTheSupplyCurrent) {
  StartWithRam(kDs1230);
  // An over-current fault must abort the read before any byte lands, leave DataBuffer[0] as it
  // was, and switch VCC off.
  vp->faults.overCurrent = true;
  DataBuffer[0] = 0x12;
  w->ReadClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(DataBuffer[0], 0x12);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(DsRAMxTest, TheRandomTestGivesTheBufferBack) {
  for (int row : {k62512, kDs1230}) {
    auto chip = StartWithRam(row);
    const int size = w->Row().LastAddress + 1;
    std::fill(DataBuffer, DataBuffer + size, 0xA5);
    vp->KeepHistory(false);
    // After the random test the buffer must hold its 0xA5 fill again, while the chip's cells are
    // not all 0xA5.
    w->Button3Click();
    EXPECT_EQ(w->Message->text().toStdString(), "OK") << row;
    EXPECT_TRUE(std::all_of(DataBuffer, DataBuffer + size, [](unsigned char b) { return b == 0xA5; }));
    EXPECT_FALSE(std::all_of(chip->cells.begin(), chip->cells.end(), [](unsigned char b) { return b == 0xA5; }));
    vp->ClearSocket();
  }
}

TEST_F(DsRAMxTest, AStaticRamKeepsVccBetweenProgramAndVerifyAnNvramDoesNotNeedIt) {
  for (int row : {k62512, kDs1230}) {
    auto chip = StartWithRam(row);
    const int size = w->Row().LastAddress + 1;
    // At 0x1234 the value is 0x1234 ^ 0x12 = 0x1226, which the cast cuts to 0x26; this is the byte
    // read back below.
    for (int i = 0; i < size; ++i) DataBuffer[i] = static_cast<unsigned char>(i ^ (i >> 8));
    vp->KeepHistory(false);
    w->Button1Click();
    EXPECT_EQ(w->Message->text().toStdString(), "Achieved!") << row;
    EXPECT_EQ(chip->losses, 0);
    // VCC stays applied after Run only on the 62512 row.
    EXPECT_EQ(vp->VccPin() != 0, row == k62512);
    std::fill(DataBuffer, DataBuffer + size, 0);
    w->ReadClick();
    EXPECT_EQ(DataBuffer[0x1234], static_cast<unsigned char>(0x1234 ^ 0x12));
    vp->ClearSocket();
  }
}

}  // namespace
