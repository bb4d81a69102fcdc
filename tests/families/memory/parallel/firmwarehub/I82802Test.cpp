// TI82802ax on the virtual programmer's firmware-hub bus: the command cycle
// byte for byte, the 82802 erase with its read-back and five attempts, the
// AT49LL block lists with their erase commands, Program from the 256-byte
// boundary through DeviceStart + DataLength, a refused ID, and an
// erase-program-verify-read round trip on an 82802AB.
#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <random>

#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "families/memory/parallel/firmwarehub/FirmwareHubSupport.h"
#include "families/memory/parallel/firmwarehub/I82802.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"

namespace {

// These are the row numbers in the "I82802 <row>" entries: 2 is the 82802AB, 8 the AT49LL020 and
// 10 the AT49LL080.
constexpr int k82802AB = 2;
constexpr int kAt49ll020 = 8;
constexpr int kAt49ll080 = 10;

using test::HasRun;

class I82802Test : public test::ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    // ExpectedIdBytes is a global, so it is cleared for every test. Tests that want an ID check
    // set it after starting.
    std::memset(ExpectedIdBytes, 0, sizeof ExpectedIdBytes);
    w = std::make_unique<TI82802ax>();
  }
  void TearDown() override {
    w.reset();
    ParallelWindowTest::TearDown();
  }
  // Starts on the row with its chip in the socket, wired from the row: VPP
  // pin, erase blocks and the blocks that take 0x21.
  std::shared_ptr<sim::FirmwareHub> StartWithChip(int row) {
    Start(*w, "I82802 " + std::to_string(row));
    // The chip answers 0x89 and 0xAD, the pair that MFG shows as "89,ad" and that the round trip
    // expects.
    auto chip = test::InsertHub(*vp, *w, sim::FirmwareHub::CommandSet::SingleCycle, 0x89, 0xAD);
    const auto& r = w->Row();
    chip->vppPin = r.VppPin;
    for (int i = 0; i < r.BlockCount; ++i) chip->blockStarts.push_back(r.BlockStarts[i]);
    // Only the first BlockCount block starts are copied. bootFrom is set only when the row has
    // blocks, and a negative BootStart becomes 0.
    if (r.BlockCount > 0) chip->bootFrom = r.BootStart < 0 ? 0 : r.BootStart;
    return chip;
  }
  std::unique_ptr<TI82802ax> w;
};

TEST_F(I82802Test, TheDispatcherFindsTheWindowByItsKey) {
  ASSERT_NE(dynamic_cast<TI82802ax*>(FamilyWindowFor("I82802")), nullptr);
  DestroyFamilyWindows();
}

TEST_F(I82802Test, StartLoadsTheHubBitstreamWith12VReady) {
  Start(*w, "I82802 3");
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/i82802.bit");
  EXPECT_EQ(vp->VccMv(), 3300);
  EXPECT_EQ(vp->VppMv(), 12000);
  // The title and Edit3 both show 0xFFFFF as the last address of the row.
  EXPECT_EQ(w->windowTitle().toStdString(), "0 to fffff");
  EXPECT_EQ(w->Edit3->text().toStdString(), "fffff");
}

TEST_F(I82802Test, RowsFourToSevenAreNoDevices) {
  for (int row = 4; row <= 7; ++row) {
    Choose("I82802 " + std::to_string(row));
    w->StartSession();
    // The row number goes into the failure message so that a failing row can be told apart.
    EXPECT_EQ(w->CurrentRow(), -1) << row;
  }
}

TEST_F(I82802Test, ACommandIsOneCyclePairStrobedByLine4) {
  Start(*w, "I82802 2");
  w->WriteCommand(0x90);
  UsbFlush();
  // The whole trace is compared, so WriteCommand sends nothing besides the 10 90 write and these
  // seven 0a 12 cycles.
  EXPECT_EQ(vp->CommandTexts(), (std::vector<std::string>{"10 90", "0a 12 82", "0a 12 19", "0a 12 02", "0a 12 04",
                                                          "0a 12 09", "0a 12 82", "0a 12 84"}));
}

TEST_F(I82802Test, MfgReadsTheIdWith12VOnItsPin) {
  auto chip = StartWithChip(k82802AB);
  w->MFGClick();
  EXPECT_EQ(w->Message->text().toStdString(), "MFG ID=89,ad");
  EXPECT_TRUE(HasRun(vp->CommandTexts(), {"0e 14 05 00"}));
  // Both pins are back at 0 after MFG, so the ID read leaves neither VPP nor VCC applied.
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(I82802Test, ABlockBlankAfterItsThirdAttemptCountsAsErased) {
  auto chip = StartWithChip(k82802AB);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  chip->failingErases = 2;
  w->EraseClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  // The two failed attempts add two commands to the one each of the eight blocks needs: 2 + 8 =
  // 10.
  EXPECT_EQ(chip->eraseCommands.size(), 2u + 8u);
  EXPECT_TRUE(std::all_of(chip->cells.begin(), chip->cells.end(), [](int b) { return b == 0xFF; }));
}

TEST_F(I82802Test, ABlockStillNotBlankAfterFiveAttemptsEndsRunBeforeProgram) {
  auto chip = StartWithChip(k82802AB);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  chip->failingErases = 5;
  w->Button1Click();
  EXPECT_EQ(w->Message->text().toStdString(), "Error!");
  EXPECT_EQ(OpAbort, 1);
  // There are five commands and no more: the fifth failed attempt is the last, and Run stops
  // before any byte is programmed.
  EXPECT_EQ(chip->eraseCommands.size(), 5u);
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(I82802Test, At49ll020BootBlocksTake0x21) {
  auto chip = StartWithChip(kAt49ll020);
  w->EraseClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  EXPECT_EQ(chip->erased, (std::vector<int>{0, 0x10000, 0x20000, 0x30000, 0x38000, 0x3A000, 0x3C000}));
  // Blocks below 0x30000 take 0x20 and the four from 0x30000 up take 0x21. refused stays 0, so the
  // chip accepted every command.
  EXPECT_EQ(chip->eraseCommands, (std::vector<std::uint8_t>{0x20, 0x20, 0x20, 0x21, 0x21, 0x21, 0x21}));
  EXPECT_EQ(chip->refused, 0);
}

TEST_F(I82802Test, EveryAt49ll080BlockTakes0x21) {
  auto chip = StartWithChip(kAt49ll080);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->EraseClick();
  EXPECT_EQ(chip->erased.size(), 16u);
  EXPECT_EQ(chip->eraseCommands, std::vector<std::uint8_t>(16, 0x21));
  EXPECT_TRUE(std::all_of(chip->cells.begin(), chip->cells.end(), [](int b) { return b == 0xFF; }));
}

TEST_F(I82802Test, ProgramStartsOnThe256ByteBoundaryAndEndsAfterDeviceStartPlusLength) {
  auto chip = StartWithChip(k82802AB);
  for (int i = 0; i < 0x1000; ++i) DataBuffer[i] = static_cast<unsigned char>(i ^ 0x5A);
  // Take the fields 0x200, 0x123 and 0x10. DataLength 0x10 from DeviceStart 0x123 ends at 0x133,
  // and the start rounds down to 0x100, so 0x134 - 0x100 = 0x34 bytes are written. Chip address
  // 0x100 takes buffer byte 0x200, whose value 0x200 ^ 0x5A keeps 0x5A as its low byte.
  test::TypeFields(*w, 0x200, 0x123, 0x10);
  w->WriteClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  EXPECT_EQ(chip->programmed, 0x134 - 0x100);
  EXPECT_EQ(chip->cells[0xFF], 0xFF);
  EXPECT_TRUE(std::equal(chip->cells.begin() + 0x100, chip->cells.begin() + 0x134, DataBuffer + 0x200));
  EXPECT_EQ(chip->cells[0x134], 0xFF);
  // The address 0x000100 goes out low byte first (13 00, 14 01, 15 00), and the first data write
  // carries 0x5A.
  EXPECT_TRUE(HasRun(vp->CommandTexts(), {"13 00", "14 01", "15 00", "3d 5a"})) << vp->TraceText();
}

TEST_F(I82802Test, VerifyComparesTheProgrammedBytesOnly) {
  auto chip = StartWithChip(k82802AB);
  std::fill(DataBuffer, DataBuffer + 0x1000, 0x11);
  // A length of 0x1F covers 0x20 bytes. Past them the chip stays 0xFF while the buffer holds 0x11,
  // so the first OK shows that Verify skips those bytes.
  test::TypeFields(*w, 0, 0, 0x1F);
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  // Address 0x10 lies inside the programmed range, so this one change must fail Verify.
  chip->cells[0x10] = 0x10;
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "Error!!!");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(I82802Test, AnotherIdAnsweredNoEndsTheHandlerAndSetsOpAbort) {
  auto chip = StartWithChip(k82802AB);
  ExpectedIdBytes[0] = 0x89;
  ExpectedIdBytes[1] = 0xAC;
  dialogs.answers = {platform::mrNo};
  w->BlankClick();
  // The chip answers 0xAD while 0xAC is expected, and the No answer ends the blank check before it
  // reads the chip.
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Type error!\nContinue?"});
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->blockReads.size(), 1u);  // the ID read only
}

TEST_F(I82802Test, EraseProgramVerifyReadRoundTripOnAn82802ab) {
  auto chip = StartWithChip(k82802AB);
  ExpectedIdBytes[0] = 0x89;
  ExpectedIdBytes[1] = 0xAD;
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  std::mt19937 random(82802);
  std::vector<unsigned char> image(0x80000);
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  // History is off for the 512 KB run; the checks below use only chip state, the message and the
  // dialogs.
  vp->KeepHistory(false);
  w->Button1Click();
  EXPECT_EQ(w->Message->text().toStdString(), "Achieved!");
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  EXPECT_EQ(chip->refused, 0);
  std::fill(DataBuffer, DataBuffer + 0x80000, 0);
  w->ReadClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
}

}  // namespace
