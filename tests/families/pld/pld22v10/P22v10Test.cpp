// TP22V10x on the virtual programmer with an ATF22V10B behind the shift
// engine of "atf22v10b.bit": its start, the engine streams of a row, the
// macrocell fuses and the erase, Program -> Verify -> Read round trips with
// the macrocell fuses and the UES, security, and the faults it must not have.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <random>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "families/pld/pld22v10/P22v10.h"
#include "families/pld/PldFile.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "sim/pld/Pld22V10Chips.h"
#include "sim/SocketChips.h"
#include "support/Fixture.h"

namespace {

// Index in DataBuffer of the first macrocell fuse. It lies just past the 132 x 44 = 5808 array
// fuses, and the 20 macrocell fuses follow it.
constexpr int kP22v10Base = 5808;
// Index of the first UES fuse: 5808 + 20 macrocell fuses. The 64 UES fuses run from here to 5891.
constexpr int kP22v10Ues = 5828;
// Size of the whole map: 5828 + 64 = 5892. Buffer positions from here on lie outside it.
constexpr int kP22v10MapFuses = 5892;

// Each test gets a fresh TP22V10x on a connected 3900 with the shipped data. The window is
// destroyed before the base fixture tears down.
class P22v10Test : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    UseShippedData();
    ConnectProgrammer(3900);
    w = std::make_unique<TP22V10x>();
  }
  void TearDown() override {
    w.reset();
    BurnixTest::TearDown();
  }
  // Sets the selection globals the device dialog would set for this device row, ahead of
  // StartSession.
  void Choose(int row) {
    SetDeviceParams("P22V10 " + std::to_string(row));
    SelectedDeviceIndex = row;
    SelectedDeviceName = "ATF22V10B";
    DeviceTitle = "ATMEL: ATF22V10B";
  }
  // The session starts before the chip is placed, and the trace is cleared last. So a test's trace
  // begins after the start commands.
  sim::Atf22V10Chip& StartWithChip(int row = 1) {
    Choose(row);
    w->StartSession();
    UsbFlush();
    chip = std::make_shared<sim::Atf22V10Chip>(12000);
    vp->ClearSocket();
    sim::Place(*vp, chip);
    vp->ClearTrace();
    return *chip;
  }
  // Flushes first, so commands still queued for USB appear in the list.
  std::vector<std::string> Trace() const {
    UsbFlush();
    return vp->CommandTexts();
  }
  // A random map: array, macrocell fuses and UES; the six lines after them '1'.
  void RandomMap(unsigned seed) {
    // Seeded, so each seed gives the same map on every run.
    std::mt19937 rng(seed);
    std::memset(DataBuffer, '1', 6000);
    // A draw whose residue is 0, one in three, gives a programmed '0'. Positions 5892 to 5999 keep
    // the '1' of the memset.
    for (int n = 0; n < kP22v10MapFuses; ++n) DataBuffer[n] = (rng() % 3) ? '1' : '0';
  }
  void ExpectChipHoldsMap() const {
    // Fuse() gives 0 or 1, while the buffer holds the characters '0' and '1', so the character
    // minus '0' is compared. The first mismatch ends the test.
    for (int n = 0; n < kP22v10MapFuses; ++n) ASSERT_EQ(chip->Fuse(n), DataBuffer[n] - '0') << "fuse " << n;
  }
  // Prints the low byte as two lowercase hex digits, as the trace shows them: 212 gives "d4".
  static std::string Hex(int v) {
    char s[4];
    std::snprintf(s, sizeof s, "%02x", v & 0xFF);
    return s;
  }
  std::unique_ptr<TP22V10x> w;
  std::shared_ptr<sim::Atf22V10Chip> chip;
};

TEST_F(P22v10Test, TheWindowAsTheUserSeesIt) {
  auto* f = dynamic_cast<TP22V10x*>(FamilyWindowFor("P22V10"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->DeviceRowCount(), 4);
  EXPECT_EQ(f->windowTitle().toStdString(), "PLD  22v10");
  EXPECT_EQ(f->Write->text(), "Programme");
  EXPECT_EQ(f->CheckBox3->text(), "Programe");
  EXPECT_EQ(f->GroupBox1->title(), "Run item");
  // Run as it opens: Erase, Programe and Verify.
  const std::vector<bool> ticked = {f->CheckBox1->isChecked(), f->CheckBox2->isChecked(), f->CheckBox3->isChecked(),
                                    f->CheckBox4->isChecked(), f->CheckBox5->isChecked()};
  // Boxes 1, 3 and 4 are ticked; 2 and 5 are clear.
  EXPECT_EQ(ticked, (std::vector<bool>{true, false, true, true, false}));
  EXPECT_TRUE(f->CancelBtn->isHidden());
  EXPECT_STREQ(f->Devices[2].Name, "2: 22V10B 12V");
  EXPECT_STREQ(f->Devices[3].Name, "3: 22V10B 12V");
  EXPECT_EQ(f->Devices[2].VppMv, 12500);
  EXPECT_EQ(f->Devices[3].VppMv, 12500);
  // Drops the family windows FamilyWindowFor created.
  DestroyFamilyWindows();
}

TEST_F(P22v10Test, StartLoadsTheEngineAndSetsItToEightBits) {
  OpenBufferWindow(false);
  Choose(2);
  w->StartSession();
  const auto t = Trace();
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/atf22v10b.bit");
  EXPECT_EQ(vp->Design(), "atf22v10b");
  // The set-up follows the load, before the supplies.
  const auto setup = std::find(t.begin(), t.end(), "4a 08");
  ASSERT_NE(setup, t.end());
  ASSERT_NE(setup + 1, t.end());
  EXPECT_EQ(*(setup + 1), "4b 08");
  EXPECT_EQ(vp->GndPin(), 20);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->VppMv(), 12500);
  // Starting replaces the buffer window opened above with the fuse window.
  EXPECT_EQ(FileWin, nullptr);
  ASSERT_NE(PldFileW, nullptr);
  EXPECT_EQ(PldFileW->FuseWidth, 44);
  EXPECT_EQ(PldFileW->FuseRows, 132);
  // 138 lines of 44 give 6072, more than the 5892 fuses of the map.
  EXPECT_EQ(PldFileW->FuseCount, 138 * 44);
  // All 6000 buffer bytes start as '1'.
  EXPECT_EQ(std::count(DataBuffer, DataBuffer + 6000, '1'), 6000);
  EXPECT_EQ(w->Msg->text(), "OK ");
  EXPECT_EQ(w->Edit7->text().toStdString(), "ATF22V10B");
}

TEST_F(P22v10Test, RowAddressesAreTheRowsBitsReversed) {
  const struct {
    int row, byte;
  } cases[] = {{0, 0x00}, {1, 0x80}, {43, 0xD4}, {44, 0x34}, {61, 0xBC}};
  StartWithChip();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(TP22V10x::ReverseBits(static_cast<std::uint8_t>(c.row)), c.byte);
    vp->ClearTrace();
    // The reversed row goes out as the argument of a "38" command.
    w->ReadRow(c.row, 6);
    const auto t = Trace();
    EXPECT_NE(std::find(t.begin(), t.end(), "38 " + Hex(c.byte)), t.end());
  }
}

TEST_F(P22v10Test, ARowWriteIsTwentyTwoGroupsTheAddressAndThePulse) {
  StartWithChip();
  w->EnterProgramMode();
  for (int i = 0; i < 132; ++i) w->RowBuffer[i] = (i % 5 == 0) ? '0' : '1';
  vp->ClearTrace();
  w->WriteRow(1, 132);
  // The row stream first sets the engine to six-bit groups, then makes two control writes.
  std::vector<std::string> expected = {"4a 06", "4b 06", "0a 12 01", "0a 12 02"};
  for (int k = 0; k < 22; ++k) {
    int v = 0;
    // Each group holds six fuses, the first in the top bit. Group 0 holds fuses 0 to 5, which are
    // 0,1,1,1,1,0, so v is 011110 = 0x1E.
    for (int j = 0; j < 6; ++j) v = (v << 1) | ((6 * k + j) % 5 == 0 ? 0 : 1);
    // Shifted into the top six bits: 0x1E becomes 0x78 and is sent as "38 78". The 22 groups carry
    // all 132 fuses.
    expected.push_back("38 " + Hex(v << 2));
  }
  // After the data come the row address (0x80 for row 1), the control writes and the four "1b"
  // commands that make up the pulse.
  for (const char* s : {"38 80", "0a 12 83", "0a 12 04", "1b", "1b", "1b", "1b", "0a 12 84", "0a 12 03"})
    expected.push_back(s);
  EXPECT_EQ(Trace(), expected);
  // Exactly one row, row 1, reached the chip.
  EXPECT_EQ(chip->rowsWritten, std::vector<int>{1});
  for (int i = 0; i < 132; ++i) ASSERT_EQ(chip->array[1][static_cast<std::size_t>(i)], i % 5 == 0 ? 0 : 1) << i;
}

TEST_F(P22v10Test, ARowReadIsTwentyTwoShiftsInOneReply) {
  sim::Atf22V10Chip& c = StartWithChip();
  // Clears terms 0, 7, 14 and so on, up to 126.
  for (int i = 0; i < 132; i += 7) c.array[43][static_cast<std::size_t>(i)] = 0;
  w->EnterProgramMode();
  vp->ClearTrace();
  ASSERT_TRUE(w->ReadRow(43, 132));
  // Only the address 0xD4 goes out before the shifts; no data group is sent.
  std::vector<std::string> expected = {"4a 06", "4b 06", "0a 12 01", "0a 12 02", "38 d4", "0a 12 04", "0a 12 84"};
  for (int k = 0; k < 22; ++k) expected.push_back("39");
  // The 22 shifts end in one "07" reply, which carries the whole row.
  expected.push_back("07");
  EXPECT_EQ(Trace(), expected);
  for (int i = 0; i < 132; ++i) ASSERT_EQ(w->RowBuffer[i], i % 7 == 0 ? '0' : '1') << i;
}

// The twenty fuses go as four six-bit groups covering positions 0 to 23. Position p carries fuse
// base + (p xor 1), so position 1 carries fuse 0 and position 18 carries fuse 19.
TEST_F(P22v10Test, MacrocellFusesTravelWithEachPairSwapped) {
  sim::Atf22V10Chip& c = StartWithChip();
  std::memset(DataBuffer, '1', 6000);
  DataBuffer[kP22v10Base + 0] = '0';   // position 1
  DataBuffer[kP22v10Base + 19] = '0';  // position 18
  w->EnterProgramMode();
  ASSERT_TRUE(w->ReadRow(0, 132));  // the six-bit groups of a row transfer, as in Program
  // Zeros in the first 30 RowBuffer characters. The positions the map does not fill must not pick
  // them up.
  std::memset(w->RowBuffer, '0', 30);  // what an earlier row left
  vp->ClearTrace();
  // The groups follow "0a 12 86" with no row address. Group 1, 101111 = 0x2F, is sent as 0xBC;
  // group 4, 011111 = 0x1F, is sent as 0x7C.
  w->WriteMacrocellConfig();
  // 101111 111111 111111 011111: positions 20-23 are ones, not the leftovers.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0a 12 86", "38 bc", "38 fc", "38 fc", "38 7c", "0a 12 83", "0a 12 04",
                                               "1b", "1b", "1b", "1b", "0a 12 84", "0a 12 03"}));
  EXPECT_EQ(c.macrocell[0], 0);
  EXPECT_EQ(c.macrocell[19], 0);
  // Only the two marked fuses, positions 1 and 18, were programmed.
  EXPECT_EQ(std::count(c.macrocell.begin(), c.macrocell.end(), 0), 2);

  // Read: reply bytes 0-3, bit 5 first; position p is fuse base + (p xor 1).
  for (int k = 0; k < 20; ++k) c.macrocell[static_cast<std::size_t>(k)] = (k % 3 == 0) ? 0 : 1;
  // The 'x' marks show which of the 20 slots the read fills.
  std::memset(DataBuffer + kP22v10Base, 'x', 20);
  w->EnterProgramMode();
  // A row read first, as before the write, so the engine works in six-bit groups.
  ASSERT_TRUE(w->ReadRow(43, 132));
  vp->ClearTrace();
  ASSERT_TRUE(w->ReadMacrocellConfig());
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0a 12 86", "1b", "0a 12 04", "0a 12 84", "39", "39", "39", "39",
                                               "0a 12 06", "07"}));
  for (int k = 0; k < 20; ++k) EXPECT_EQ(DataBuffer[kP22v10Base + k], k % 3 == 0 ? '0' : '1') << k;
  // The first UES slot keeps the '1' set earlier, so the read writes no further than the 20 slots.
  EXPECT_EQ(DataBuffer[kP22v10Base + 20], '1');
}

TEST_F(P22v10Test, EraseStreamAndWhatItDoes) {
  sim::Atf22V10Chip& c = StartWithChip();
  c.array[3][7] = 0;
  c.macrocell[2] = 0;
  c.secured = true;
  w->EraseClick();
  const auto t = Trace();
  const std::vector<std::string> erase = {"4a 06",    "4b 08", "0a 12 83", "0a 12 86", "0a 12 85",
                                          "0a 12 04", "1c",    "0a 12 84", "0a 12 03", "1a"};
  // The erase commands must appear in this order as one unbroken run, anywhere in the trace.
  EXPECT_NE(std::search(t.begin(), t.end(), erase.begin(), erase.end()), t.end());
  EXPECT_EQ(w->Msg->text(), "OK");
  // One erase returns a programmed array fuse, a programmed macrocell fuse and the security bit to
  // their erased state.
  EXPECT_EQ(c.erases, 1);
  EXPECT_EQ(c.array[3][7], 1);
  EXPECT_EQ(c.macrocell[2], 1);
  EXPECT_FALSE(c.secured);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(P22v10Test, PowerUpSetsTheLinesBeforeVpp) {
  StartWithChip();
  w->EnterProgramMode();
  auto t = Trace();
  // Drops the "1b" commands, so only the order of the rest is compared.
  t.erase(std::remove(t.begin(), t.end(), "1b"), t.end());
  // Every "0a 12" line setting comes before the final "0e 14 0a 00".
  EXPECT_EQ(t, (std::vector<std::string>{"0e 15 20 00", "08 20", "0a 12 05", "0a 12 84", "0a 12 01", "0a 12 02", "0a 12 03",
                                         "0a 12 06", "0e 14 0a 00"}));
}

// One round-trip case: the device row and the seed of its random map.
struct P22v10Row {
  int row;
  unsigned seed;
};
class P22v10RoundTrip : public P22v10Test, public ::testing::WithParamInterface<P22v10Row> {};

// Array, macrocell fuses and UES go to the chip and come back; the saved
// JEDEC file loads into the same map.
TEST_P(P22v10RoundTrip, ProgramVerifyReadSaveAndLoadGiveBackTheMap) {
  sim::Atf22V10Chip& c = StartWithChip(GetParam().row);
  RandomMap(GetParam().seed);
  // A copy of the map, since the buffer is filled with 'x' before Read and before Load.
  std::vector<unsigned char> map(DataBuffer, DataBuffer + kP22v10MapFuses);
  w->WriteClick();
  EXPECT_EQ(w->Msg->text(), "OK");
  EXPECT_EQ(c.refused, 0);
  ExpectChipHoldsMap();
  // Row 44: the UES, then ones; the macrocell fuses are not written over.
  for (int i = 64; i < 132; ++i) ASSERT_EQ(c.ues[static_cast<std::size_t>(i)], 1);
  w->VerifyClick();
  // Verify's success text is "OK!", not "OK".
  EXPECT_EQ(w->Msg->text(), "OK!");
  EXPECT_EQ(OpAbort, 0);
  // With every byte set to 'x', any fuse that Read leaves unfilled shows up as a mismatch.
  std::memset(DataBuffer, 'x', 6000);
  w->ReadRom();
  EXPECT_EQ(w->Msg->text(), "OK");
  for (int n = 0; n < kP22v10MapFuses; ++n) ASSERT_EQ(DataBuffer[n], map[static_cast<std::size_t>(n)]) << "fuse " << n;
  const std::string path = appDir + "back.jed";
  PldFileW->SaveJedec(path);
  std::memset(DataBuffer, 'x', 6000);
  // The reload gets the map from the saved file alone.
  PldFileW->LoadJedec(path);
  for (int n = 0; n < kP22v10MapFuses; ++n) ASSERT_EQ(DataBuffer[n], map[static_cast<std::size_t>(n)]) << "fuse " << n;
}

// Rows 1, 2 and 3 of the list, each with its own seed.
INSTANTIATE_TEST_SUITE_P(Rows, P22v10RoundTrip,
                         ::testing::Values(P22v10Row{1, 22}, P22v10Row{2, 7}, P22v10Row{3, 10}));

TEST_F(P22v10Test, SecurityThenBlankAndReadSeeOnes) {
  sim::Atf22V10Chip& c = StartWithChip();
  RandomMap(4);
  w->WriteClick();
  // Leftover zeros in the first six RowBuffer characters.
  std::memset(w->RowBuffer, '0', 6);
  vp->ClearTrace();
  w->SecrityClick();
  EXPECT_EQ(w->Msg->text(), "OK");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_TRUE(c.secured);
  const auto t = Trace();
  // '0' then five ones (not the leftovers), the address of row 61.
  const std::vector<std::string> write = {"38 7c", "38 bc", "0a 12 83", "0a 12 04"};
  // The four commands must appear together. 0x7C is 011111 shifted left two; 0xBC is row 61
  // (00111101) reversed.
  EXPECT_NE(std::search(t.begin(), t.end(), write.begin(), write.end()), t.end());
  // On the secured chip, Blank passes and Read fills the whole map with ones, although the chip
  // was programmed.
  w->BlankClick();
  EXPECT_EQ(w->Msg->text(), "OK");
  w->ReadRom();
  EXPECT_EQ(std::count(DataBuffer, DataBuffer + kP22v10MapFuses, '1'), kP22v10MapFuses);
}

TEST_F(P22v10Test, SecurityThatDidNotTakeFailsItsReadBack) {
  sim::Atf22V10Chip& c = StartWithChip();
  RandomMap(4);
  w->WriteClick();
  // No VPP at the chip's level: the security bit stays open and the array reads as programmed.
  c.vppMv = 16000;
  w->SecrityClick();
  EXPECT_FALSE(c.secured);
  // The failed read-back shows "Error!!!" and sets OpAbort.
  EXPECT_EQ(w->Msg->text(), "Error!!!");
  EXPECT_EQ(OpAbort, 1);
  // VPP is off even after the failure.
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(P22v10Test, BlankFailsAtTheFirstProgrammedFuseAndShowsWhere) {
  sim::Atf22V10Chip& c = StartWithChip();
  // The fresh chip passes first.
  w->BlankClick();
  EXPECT_EQ(w->Msg->text(), "OK");
  EXPECT_EQ(OpAbort, 0);
  c.array[3][5] = 0;  // term 5 of column 3
  // Term 1 of column 9 would have the lower position, 1 * 132 + 9 = 141, yet the fault in column 3
  // is the one reported.
  c.array[9][1] = 0;
  w->BlankClick();
  EXPECT_EQ(w->Msg->text(), "Error!!!");
  EXPECT_EQ(OpAbort, 1);
  // The shown position is term * 132 + column: 5 * 132 + 3 = 663.
  EXPECT_EQ(w->RdBar->value(), 5 * 132 + 3);
  // The same position, zero-padded to four digits.
  EXPECT_EQ(w->Edit6->text(), "0663");
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(P22v10Test, VerifyComparesTheMacrocellFuses) {
  sim::Atf22V10Chip& c = StartWithChip();
  RandomMap(12);
  // Programs macrocell fuse 6, so the chip holds it as 0.
  DataBuffer[kP22v10Base + 6] = '0';
  w->WriteClick();
  w->VerifyClick();
  ASSERT_EQ(w->Msg->text(), "OK!");
  // An output whose configuration did not take.
  c.macrocell[6] = 1;
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text(), "Error!");
  EXPECT_EQ(OpAbort, 1);
  // The array's difference is found first and shown where it is.
  c.macrocell[6] = 0;
  // Flips buffer fuse 95, column 7 of the 44-fuse line of term 2.
  DataBuffer[44 * 2 + 7] = DataBuffer[44 * 2 + 7] == '1' ? '0' : '1';
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text(), "Error!");
  // Term * 132 + column: 2 * 132 + 7 = 271.
  EXPECT_EQ(w->RdBar->value(), 2 * 132 + 7);
}

TEST_F(P22v10Test, RowFortyFourCarriesTheUesNotTheMacrocellFuses) {
  sim::Atf22V10Chip& c = StartWithChip();
  std::memset(DataBuffer, '1', 6000);
  // UES zeros; macrocell ones: written over, the macrocell fuses would be cleared.
  for (int i = 0; i < 64; i += 2) DataBuffer[kP22v10Ues + i] = '0';
  w->WriteClick();
  // All 20 macrocell fuses are still 1, even though row 44 was written.
  EXPECT_EQ(std::count(c.macrocell.begin(), c.macrocell.end(), 1), 20);
  for (int i = 0; i < 132; ++i) ASSERT_EQ(c.ues[static_cast<std::size_t>(i)], i < 64 && i % 2 == 0 ? 0 : 1) << i;
  // Row 44 is the last row written.
  EXPECT_EQ(c.rowsWritten.back(), 44);
}

TEST_F(P22v10Test, ProgramAndVerifyRefuseWithoutTheFuseWindow) {
  sim::Atf22V10Chip& c = StartWithChip();
  // With the buffer windows closed, Program and Verify find no fuse map.
  CloseBufferWindows();
  vp->ClearTrace();
  w->WriteClick();
  EXPECT_EQ(OpAbort, 1);
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);
  // Each refusal shows one dialog.
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Can't open file!", "Can't open file!"}));
  EXPECT_EQ(c.programmed, 0);
  w->CheckBox3->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(dialogs.Texts().back(), "Can't open file!");
  // Not one command reached the programmer.
  EXPECT_TRUE(Trace().empty());
}

TEST_F(P22v10Test, RunWithEraseTickedSkipsBlank) {
  const struct {
    bool erase, blank;
    long reads;  // 0x39 shifts
  } cases[] = {{true, true, 0}, {false, true, 44 * 22}, {true, false, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.erase) + std::to_string(k.blank));
    StartWithChip();
    // All five boxes are cleared first, since the window opens with three ticked.
    for (QCheckBox* b : {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4, w->CheckBox5}) b->setChecked(false);
    w->CheckBox1->setChecked(k.erase);
    w->CheckBox2->setChecked(k.blank);
    w->Button1Click();
    const auto t = Trace();
    EXPECT_EQ(std::count(t.begin(), t.end(), "39"), k.reads);
    EXPECT_EQ(w->Msg->text(), "OK");
  }
}

TEST_F(P22v10Test, RunErasesBlankChecksProgramsVerifiesAndSecures) {
  sim::Atf22V10Chip& c = StartWithChip();
  RandomMap(30);
  // Erase is off; Blank, Program, Verify and box 5 are on.
  w->CheckBox1->setChecked(false);
  for (QCheckBox* b : {w->CheckBox2, w->CheckBox3, w->CheckBox4, w->CheckBox5}) b->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(w->Msg->text(), "OK");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_TRUE(c.secured);
  // A second Run on the secured chip: Blank passes (ones), Program cannot
  // change it and Verify fails.
  w->Button1Click();
  EXPECT_EQ(w->Msg->text(), "Error!");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(P22v10Test, AnotherWindowsBitstreamIsReplacedBeforeAnOperation) {
  StartWithChip();
  // Another family's bitstream takes over the programmer after the session has started.
  LoadBitstream("vela3100.bit");
  UsbFlush();
  vp->ClearTrace();
  w->BlankClick();
  // Blank first reloaded this window's bitstream and sent the eight-bit set-up again.
  EXPECT_EQ(LoadedBitstream, "atf22v10b.bit");
  EXPECT_EQ(w->Msg->text(), "OK");
  const auto t = Trace();
  EXPECT_NE(std::find(t.begin(), t.end(), "4a 08"), t.end());
}

TEST_F(P22v10Test, WithoutAProgrammerNothingIsSent) {
  // No programmer: detached and marked unconnected before the session starts.
  Detach();
  Ep3->Connected = 0;
  Choose(1);
  w->StartSession();
  EXPECT_EQ(w->Msg->text().toStdString(), "连接错误!");
  w->ReadRom();
  // Read aborts when there is no programmer.
  EXPECT_EQ(OpAbort, 1);
}

}  // namespace
