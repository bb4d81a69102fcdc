// TSst49lf008x on the virtual programmer's firmware-hub bus: the address
// set-up, a program byte and an erase step byte for byte, the ID check before
// every operation (and a refused ID that ends Run), the SST49LF003A read
// below its first address, the Speed setting, Program from the device start,
// and an erase-program-verify-read round trip on an SST49LF008A.
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <random>

#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "families/memory/parallel/firmwarehub/FirmwareHubSupport.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "families/memory/parallel/firmwarehub/Sst49lf008.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"

namespace {

// These are the row numbers in the "SST49LF008 <row>" entries: 1 is the 002A, 2 the 003A, 3 the
// 004A and 4 the 008A. kSst and k008AId are the ID bytes the chip answers with unless a test
// passes another device byte.
constexpr int k002A = 1;
constexpr int k003A = 2;
constexpr int k004A = 3;
constexpr int k008A = 4;
constexpr std::uint8_t kSst = 0xBF;
constexpr std::uint8_t k008AId = 0x5A;

using test::HasRun;

class Sst49lf008Test : public test::ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    // The array is cleared for every test; with all zeros no operation reads the ID.
    std::memset(ExpectedIdBytes, 0, sizeof ExpectedIdBytes);
    w = std::make_unique<TSst49lf008x>();
  }
  void TearDown() override {
    w.reset();
    ParallelWindowTest::TearDown();
  }
  // Starts on the row (with "sec=" and the ID bytes as an entry gives them)
  // with the chip of that row in the socket.
  std::shared_ptr<sim::FirmwareHub> StartWithChip(int row, const std::string& params = "",
                                                 std::uint8_t device = k008AId) {
    // params is appended as it stands, so it must begin with a space, as in " sec=1" or "
    // #bf,5b,ff,ff".
    Start(*w, "SST49LF008 " + std::to_string(row) + params);
    auto chip = test::InsertHub(*vp, *w, sim::FirmwareHub::CommandSet::Jedec, kSst, device);
    // The model takes the row's first address, so for a chip such as the 003A the bytes below it
    // are not read from the chip.
    chip->firstAddress = w->Row().FirstAddress;
    return chip;
  }
  std::unique_ptr<TSst49lf008x> w;
};

TEST_F(Sst49lf008Test, TheDispatcherFindsTheWindowByItsKey) {
  ASSERT_NE(dynamic_cast<TSst49lf008x*>(FamilyWindowFor("SST49LF008")), nullptr);
  DestroyFamilyWindows();
}

TEST_F(Sst49lf008Test, StartLoadsTheHubBitstreamAt3V3WithoutVpp) {
  Start(*w, "SST49LF008 2");
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/i82802.bit");
  EXPECT_EQ(vp->Design(), "i82802");
  EXPECT_EQ(vp->VccMv(), 3300);
  EXPECT_EQ(vp->VppMv(), 0);
  EXPECT_EQ(vp->GndPin(), 20);
  EXPECT_EQ(w->windowTitle().toStdString(), "SST49 FWH/LPC ");
  // The edits and the fields both start at the chip's first address.
  EXPECT_EQ(w->Edit1->text().toStdString(), "20000");
  EXPECT_EQ(w->Edit2->text().toStdString(), "20000");
  // DeviceStart follows the same 0x20000 of row 2, and Edit3 shows the row's last address,
  // 0x7FFFF.
  EXPECT_EQ(w->DeviceStart, 0x20000);
  EXPECT_EQ(w->Edit3->text().toStdString(), "7ffff");
}

TEST_F(Sst49lf008Test, TheAddressGoesToPorts3To5InThatOrder) {
  Start(*w, "SST49LF008 4");
  w->SetAddress(0x0A1234);
  UsbFlush();
  // 0x0A1234 splits into 0x34, 0x12 and 0x0A, low byte first. The whole trace is compared, so
  // nothing else is sent.
  EXPECT_EQ(vp->CommandTexts(), (std::vector<std::string>{"13 34", "14 12", "15 0a"}));
}

TEST_F(Sst49lf008Test, ProgramModeResetsTheChipAndLeavesTheBusReading) {
  auto chip = StartWithChip(k008A);
  w->ReadClick();
  // The run must appear unbroken: the reset cycles, then address 0 through ports 3 to 5, then the
  // cycles before the first read.
  EXPECT_TRUE(HasRun(vp->CommandTexts(), {"0a 12 87", "0a 12 82", "0a 12 84", "0a 12 83", "0a 12 85", "0a 12 06",
                                          "0a 12 86", "13 00", "14 00", "15 00", "0a 12 81", "0a 12 03", "0e 19 00 00"}))
      << vp->TraceText();
}

TEST_F(Sst49lf008Test, OneProgramByteIsItsStepByteAPauseAndTheBlocksReadBack) {
  auto chip = StartWithChip(k008A);
  DataBuffer[0x400] = 0x5A;
  // A length of 0 at DeviceStart 0x400 still programs one byte, because the end is start plus
  // length, inclusive.
  test::TypeFields(*w, 0, 0x400, 0);
  w->WriteClick();
  // The byte goes out as 3c 5a after the address 0x000400, and one 18 pause follows. The address
  // is then set again for the read-back of the block at 0x400.
  EXPECT_TRUE(HasRun(vp->CommandTexts(), {"13 00", "14 04", "15 00", "0a 12 01", "0a 12 83", "3c 5a", "18", "13 00",
                                          "14 04", "15 00", "0a 12 81", "0a 12 03", "37"}))
      << vp->TraceText();
  EXPECT_EQ(chip->programmed, 1);
  EXPECT_EQ(chip->cells[0x400], 0x5A);
  EXPECT_EQ(chip->blockReads, std::vector<int>{0x400});
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
}

TEST_F(Sst49lf008Test, SlowerPausesTwiceAfterEveryByte) {
  auto chip = StartWithChip(k008A);
  test::TypeFields(*w, 0, 0, 0x3FF);
  w->Speed->setCurrentText("Slower");
  w->WriteClick();
  const auto all = vp->CommandTexts();
  // A length of 0x3FF covers 0x400 bytes. Slower gives each byte two 18 pauses, 2 x 0x400 = 2048,
  // against the single pause per byte at the default speed.
  EXPECT_EQ(test::CountOf(all, "18"), 2 * 0x400);
  EXPECT_TRUE(HasRun(all, {"3c ff", "18", "18", "3c ff"}));
}

TEST_F(Sst49lf008Test, ProgramStartsAtTheDeviceStartAndTakesTheBytesAtTheirOwnAddresses) {
  auto chip = StartWithChip(k008A);
  for (int i = 0; i < 0x20000; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 7);
  // The buffer-start field is 0, yet the bytes come from DataBuffer at the chip address 0x10000. i
  // * 7 keeps only its low byte.
  test::TypeFields(*w, 0, 0x10000, 0x7FF);
  w->WriteClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  // The 0x800 bytes from 0x10000 span two 1 KB blocks, and each is read back once.
  EXPECT_EQ(chip->blockReads, (std::vector<int>{0x10000, 0x10400}));
  EXPECT_TRUE(std::all_of(chip->cells.begin(), chip->cells.begin() + 0x10000, [](int b) { return b == 0xFF; }));
  EXPECT_TRUE(std::equal(chip->cells.begin() + 0x10000, chip->cells.begin() + 0x10800, DataBuffer + 0x10000));
  // Nothing below 0x10000 or at 0x10800 is written, since the range ends at 0x10000 + 0x7FF.
  EXPECT_EQ(chip->cells[0x10800], 0xFF);
  // Verify covers the same bytes: the rest of the chip is not compared.
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
}

TEST_F(Sst49lf008Test, AReadBackDifferenceStopsTheProgramWithTheAddressAndBothBytes) {
  auto chip = StartWithChip(k008A);
  std::fill(DataBuffer, DataBuffer + 0x800, 0xFF);
  // Every other byte is 0xFF in both the buffer and the chip, so the only read-back difference is
  // at 0x456.
  DataBuffer[0x456] = 0x0F;
  chip->cells[0x456] = 0x00;  // not erased: programming cannot set bits
  test::TypeFields(*w, 0, 0, 0x7FF);
  w->WriteClick();
  // The address shows as six hex digits, followed by the buffer byte and the chip byte in
  // lowercase hex.
  EXPECT_EQ(w->Message->text().toStdString(), "000456:Error at: (file=0f,chip=00)");
  EXPECT_EQ(OpAbort, 1);
  // 0x456 lies in the second 1 KB block, so the run stops at the read-back of the block at 0x400
  // and reads no third block.
  EXPECT_EQ(chip->blockReads, (std::vector<int>{0, 0x400}));
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(Sst49lf008Test, TheSst49lf003aReadsFromItsFirstAddressWithErasedBytesBelow) {
  auto chip = StartWithChip(k003A);
  // a >> 4 gives the cells a pattern that is mostly not 0xFF, so reading erased bytes here would
  // not pass.
  for (int a = 0x20000; a < 0x80000; ++a) chip->cells[a] = static_cast<std::uint8_t>(a >> 4);
  std::fill(DataBuffer, DataBuffer + 0x80000, 0x00);
  w->ReadClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  EXPECT_TRUE(std::all_of(DataBuffer, DataBuffer + 0x20000, [](unsigned char b) { return b == 0xFF; }));
  EXPECT_TRUE(std::equal(chip->cells.begin() + 0x20000, chip->cells.end(), DataBuffer + 0x20000));
  EXPECT_EQ(chip->blockReads.front(), 0x20000);
  // Only 0x80000 - 0x20000 = 0x60000 bytes are read from the chip, 384 blocks of 1 KB starting at
  // 0x20000. The buffer below that gets 0xFF.
  EXPECT_EQ(chip->blockReads.size(), 0x60000u / 1024);
}

TEST_F(Sst49lf008Test, WithoutSecTheWholeChipIsErasedOnce) {
  auto chip = StartWithChip(k004A, "", 0x60);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->EraseClick();
  EXPECT_TRUE(HasRun(vp->CommandTexts(), {"0a 12 82", "0a 12 39", "0a 12 02", "0a 12 29", "0a 12 82", "10 aa",
                                          "0a 12 04", "0a 12 84"}));
  // Without sec= the whole erase is a single chip erase, and the message is the plain "OK".
  EXPECT_EQ(chip->chipErases, 1);
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  EXPECT_TRUE(std::all_of(chip->cells.begin(), chip->cells.end(), [](int b) { return b == 0xFF; }));
}

TEST_F(Sst49lf008Test, WithSecEach64KBlockIsErasedByItsOwnCommand) {
  auto chip = StartWithChip(k004A, " sec=1", 0x60);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->EraseClick();
  // Eight blocks of 0x10000 fill the 0x80000 bytes, each with its own step. The step matched below
  // is the one for the block at 0x030000, whose address goes out as 13 00, 14 00, 15 03.
  EXPECT_EQ(chip->erased, (std::vector<int>{0, 0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x70000}));
  EXPECT_EQ(chip->chipErases, 0);
  EXPECT_EQ(w->Message->text().toStdString(), "Sector erase OK");
  // The 64 KB block erase leaves nothing behind (0x30 would erase 4 KB).
  EXPECT_TRUE(std::all_of(chip->cells.begin(), chip->cells.end(), [](int b) { return b == 0xFF; }));
  // One step, byte for byte: the unlock through 0x4C cycles, the block
  // command at its address, four 100 ms pauses.
  EXPECT_TRUE(HasRun(vp->CommandTexts(),
                     {"0a 12 83", "0a 12 01", "13 55", "14 55", "15 00", "4c aa", "13 aa", "14 2a", "15 00", "4c 55",
                      "13 55", "14 55", "15 00", "4c 80", "13 55", "14 55", "15 00", "4c aa", "13 aa", "14 2a",
                      "15 00", "4c 55", "13 00", "14 00", "15 03", "4c 50", "1c", "1c", "1c", "1c"}))
      << vp->TraceText();
}

TEST_F(Sst49lf008Test, MfgShowsTheTwoIdBytes) {
  auto chip = StartWithChip(k008A);
  w->MFGClick();
  EXPECT_EQ(w->Message->text().toStdString(), "MFG ID=bf,5a");
  // MFG also leaves the two bytes in ReadIdBytes, and VCC is off afterwards.
  EXPECT_EQ(ReadIdBytes[0], 0xBF);
  EXPECT_EQ(ReadIdBytes[1], 0x5A);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(Sst49lf008Test, WithoutExpectedIdBytesNoOperationReadsTheId) {
  auto chip = StartWithChip(k008A);
  w->BlankClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  // With ExpectedIdBytes all zero, the ID command 10 90 is never sent.
  EXPECT_EQ(test::CountOf(vp->CommandTexts(), "10 90"), 0);
}

TEST_F(Sst49lf008Test, AnotherIdAnsweredNoEndsRunWithoutCountingAChip) {
  // The entry and ExpectedIdBytes both name bf,5b while the chip answers 0x5A, so the ID check
  // fails.
  auto chip = StartWithChip(k008A, " #bf,5b,ff,ff", 0x5A);
  ExpectedIdBytes[0] = 0xBF;
  ExpectedIdBytes[1] = 0x5B;
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  dialogs.answers = {platform::mrNo};
  w->Button1Click();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Error device type,continue?"});
  EXPECT_EQ(OpAbort, 1);
  // There is no chip erase and no programmed byte: the No answer ends Run before its first step.
  EXPECT_EQ(chip->chipErases, 0);
  EXPECT_EQ(chip->programmed, 0);
  // "Complete" is the message a full Run ends with, as the round trip below shows.
  EXPECT_NE(w->Message->text().toStdString(), "Complete");
}

TEST_F(Sst49lf008Test, AnotherIdAnsweredYesGoesOn) {
  auto chip = StartWithChip(k008A, "", 0x5A);
  ExpectedIdBytes[0] = 0xBF;
  ExpectedIdBytes[1] = 0x5B;
  dialogs.answers = {platform::mrYes};
  w->BlankClick();
  // There is exactly one question; after the Yes, the blank check runs on to its own "OK".
  EXPECT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
}

TEST_F(Sst49lf008Test, ABlankCheckNamesTheFirstByteThatIsNotErased) {
  auto chip = StartWithChip(k002A, "", 0x57);
  chip->cells[0x12345] = 0x7E;
  w->BlankClick();
  // The blank check stops at the first byte that is not 0xFF and shows its address as six hex
  // digits, followed by the byte value.
  EXPECT_EQ(w->Message->text().toStdString(), "012345:no blank chip at:=7e");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(Sst49lf008Test, EraseProgramVerifyReadRoundTripOnAnSst49lf008a) {
  auto chip = StartWithChip(k008A);
  ExpectedIdBytes[0] = kSst;
  ExpectedIdBytes[1] = k008AId;
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  std::mt19937 random(49);
  std::vector<unsigned char> image(0x100000);
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  vp->KeepHistory(false);
  w->Button1Click();
  EXPECT_EQ(w->Message->text().toStdString(), "Complete");
  // OpAbort stays 0 and no dialog appears, because the expected ID matches the chip and Run asks
  // nothing.
  EXPECT_EQ(OpAbort, 0);
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  EXPECT_EQ(chip->refused, 0);
  // With the buffer cleared, the match after ReadClick can come from the chip alone.
  std::fill(DataBuffer, DataBuffer + 0x100000, 0);
  w->ReadClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
}

}  // namespace
