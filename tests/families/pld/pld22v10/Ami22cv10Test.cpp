// TAmi22cv10x on the virtual programmer with a 22CV10 driven pin by pin: the
// row write with its port shadows, the term-group read, the erase that is
// sent and released, Program -> Verify -> Read round trips, Blank, Verify and
// the security read-back built from the term-group reads.
#include <QCheckBox>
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
#include "families/kit/FamilyWindow.h"
#include "families/pld/pld22v10/Ami22cv10.h"
#include "families/pld/pld22v10/P22v10.h"
#include "families/pld/PldFile.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "sim/pld/Pld22V10Chips.h"
#include "sim/SocketChips.h"
#include "support/Fixture.h"

namespace {

// kBase is the array of 44 columns by 132 terms. kUes starts 20 fuses later, after the macrocell
// fuses, and kMapFuses adds the 64 UES fuses.
constexpr int kBase = 5808;
constexpr int kUes = 5828;
constexpr int kMapFuses = 5892;

class Ami22cv10Test : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    UseShippedData();
    ConnectProgrammer(3900);
    // What a 3900's start-up leaves in the programmer.
    LoadBitstream("testpin.bit");
    UsbFlush();
    w = std::make_unique<TAmi22cv10x>();
  }
  void TearDown() override {
    w.reset();
    BurnixTest::TearDown();
  }
  void Choose(int row) {
    SetDeviceParams("AMI22CV10 " + std::to_string(row));
    SelectedDeviceIndex = row;
    SelectedDeviceName = "22CV10A";
    DeviceTitle = "AMI: 22CV10A";
  }
  sim::Cv22V10Chip& StartWithChip(int row = 1) {
    Choose(row);
    w->StartSession();
    UsbFlush();
    // The simulated 22CV10 is placed after StartSession with 14500 mV, the Vpp of every row.
    // ClearSocket removes any earlier part first.
    chip = std::make_shared<sim::Cv22V10Chip>(14500);
    vp->ClearSocket();
    sim::Place(*vp, chip);
    vp->ClearTrace();
    return *chip;
  }
  std::vector<std::string> Trace() const {
    UsbFlush();
    return vp->CommandTexts();
  }
  void RandomMap(unsigned seed) {
    std::mt19937 rng(seed);
    std::memset(DataBuffer, '1', 6000);
    // About a third of the 5892 map fuses are '0', and the rest of the 6000-byte buffer stays '1'.
    for (int n = 0; n < kMapFuses; ++n) DataBuffer[n] = (rng() % 3) ? '1' : '0';
  }
  std::unique_ptr<TAmi22cv10x> w;
  std::shared_ptr<sim::Cv22V10Chip> chip;
};

TEST_F(Ami22cv10Test, TheWindowAsTheUserSeesIt) {
  auto* f = dynamic_cast<TAmi22cv10x*>(FamilyWindowFor("AMI22CV10"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->DeviceRowCount(), 5);
  EXPECT_EQ(f->windowTitle().toStdString(), "Ami22cv10x");
  EXPECT_EQ(f->Write->text(), "Program");
  EXPECT_FALSE(f->CancelBtn->isHidden());
  // Run as it opens: Erase, Program and Verify.
  const std::vector<bool> ticked = {f->CheckBox1->isChecked(), f->CheckBox2->isChecked(), f->CheckBox3->isChecked(),
                                    f->CheckBox4->isChecked(), f->CheckBox5->isChecked()};
  // Run opens with boxes 1, 3 and 4 ticked (Erase, Program and Verify) and boxes 2 and 5 unticked.
  EXPECT_EQ(ticked, (std::vector<bool>{true, false, true, true, false}));
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(f->Devices[row].VppMv, 14500);
  DestroyFamilyWindows();
}

TEST_F(Ami22cv10Test, StartLoadsNoBitstream) {
  OpenBufferWindow(false);
  const std::string loaded = LastBitstreamPath;
  Choose(4);
  w->StartSession();
  UsbFlush();
  EXPECT_EQ(LastBitstreamPath, loaded);
  EXPECT_EQ(FileWin, nullptr);
  ASSERT_NE(PldFileW, nullptr);
  EXPECT_EQ(PldFileW->FuseWidth, 44);
  EXPECT_EQ(PldFileW->FuseRows, 132);
  EXPECT_EQ(vp->VppMv(), 14500);
  EXPECT_EQ(w->Msg->text(), "OK ");
}

TEST_F(Ami22cv10Test, ARowWriteWithItsPortShadowsAndItsTimedStrobe) {
  sim::Cv22V10Chip& c = StartWithChip();
  w->EnterProgramMode();
  // Bits 0 and 1 are '0','1'. WriteRow(5, 2) sends them, then row address 5 in six bits from the
  // low end: 1,0,1,0,0,0.
  w->RowBuffer[0] = '0';
  w->RowBuffer[1] = '1';
  vp->ClearTrace();
  w->WriteRow(5, 2);
  EXPECT_EQ(Trace(), (std::vector<std::string>{
                         "11 02", "13 00", "12 18",                  // mode, port 3, port 2
                         "09 13", "08 12", "09 12", "08 13", "08 12", "09 12",  // bits 0, 1
                         "12 1c", "08 12", "09 12", "12 18", "08 12", "09 12",  // address 5: 1, 0,
                         "12 1c", "08 12", "09 12", "12 18", "08 12", "09 12",  // 1, 0,
                         "12 18", "08 12", "09 12", "12 18", "08 12", "09 12",  // 0, 0
                         "08 0b", "09 15", "1b", "1b", "1b", "1b", "08 15", "09 0b"}));
  // The shadows hold the last values sent on ports 1 and 2, the '11 02' and '12 18' of the stream.
  EXPECT_EQ(w->PortShadow1, 0x02);
  EXPECT_EQ(w->PortShadow2, 0x18);
  EXPECT_EQ(c.rowsWritten, std::vector<int>{5});
  EXPECT_EQ(c.array[5][0], 0);
  EXPECT_EQ(c.array[5][1], 1);
}

TEST_F(Ami22cv10Test, TheTermGroupOnPinsFifteenSixteenAndPortTwo) {
  const struct {
    int group;
    const char* pin15;
    const char* pin16;
    const char* port2;
  } cases[] = {{0, "09 0f", "09 10", "12 38"}, {5, "08 0f", "09 10", "12 39"}, {16, "09 0f", "09 10", "12 3c"},
               {3, "08 0f", "08 10", "12 38"}};
  StartWithChip();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.group);
    // Every case starts from the same shadow, so the port-2 value depends only on the group.
    // Groups 0 and 3 share 0x38 and differ only on pins 15 and 16.
    w->PortShadow2 = 0x3D;  // as an erase leaves it
    vp->ClearTrace();
    w->SelectTermGroup(k.group);
    EXPECT_EQ(Trace(), (std::vector<std::string>{k.pin15, k.pin16, k.port2}));
  }
}

TEST_F(Ami22cv10Test, OneColumnIsTwoQueriesBetweenThePins) {
  sim::Cv22V10Chip& c = StartWithChip();
  // Column 0, group 0: terms 0-7 = 1,0,1,1,0,0,1,0.
  const int bits[8] = {1, 0, 1, 1, 0, 0, 1, 0};
  for (int k = 0; k < 8; ++k) c.array[0][static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(bits[k]);
  w->EnterProgramMode();
  w->SelectTermGroup(0);
  UsbFlush();
  vp->ClearTrace();
  ASSERT_TRUE(w->ReadColumns(1));
  // Two queries, each with its own request and reply, make the four transfers.
  EXPECT_EQ(vp->transfers.size(), 4u);  // each query its own request and reply
  EXPECT_EQ(Trace(), (std::vector<std::string>{"08 0e", "08 0c", "02", "07", "03", "07", "09 0c", "09 0e"}));
  EXPECT_EQ(static_cast<unsigned char>(w->RowBuffer[0]), 0b01001101);
}

TEST_F(Ami22cv10Test, TheArrayReadPlacesEachColumnByteAndKeepsTheFusesAfterIt) {
  sim::Cv22V10Chip& c = StartWithChip();
  for (auto& column : c.array) std::fill(column.begin(), column.end(), 0);
  // Column 3 reads 0xFF in group 0; terms 128-131 of every column stay 0, and
  // the group's bits 4-7 (no terms) read high.
  for (int k = 0; k < 8; ++k) c.array[3][static_cast<std::size_t>(k)] = 1;
  // Fuses from kBase on get an alternating pattern that the read must leave alone.
  for (int n = kBase; n < 6000; ++n) DataBuffer[n] = static_cast<unsigned char>('0' + (n % 2));
  std::vector<unsigned char> after(DataBuffer + kBase, DataBuffer + 6000);
  w->ReadRom();
  EXPECT_EQ(w->Msg->text(), "OK!");
  for (int t = 0; t < 132; ++t)
    for (int j = 0; j < 44; ++j)
      ASSERT_EQ(DataBuffer[44 * t + j], (j == 3 && t < 8) ? '1' : '0') << "term " << t << " column " << j;
  EXPECT_TRUE(std::equal(after.begin(), after.end(), DataBuffer + kBase));
  // The progress bar ends at kBase, the size of the array.
  EXPECT_EQ(w->RdBar->value(), kBase);
}

TEST_F(Ami22cv10Test, EraseIsSentReleasedAndChecked) {
  sim::Cv22V10Chip& c = StartWithChip();
  c.array[7][9] = 0;
  c.secured = true;
  w->EraseClick();
  auto t = Trace();
  // The port-2 value in the erase head is the 0x3D the erase leaves in PortShadow2.
  const std::vector<std::string> head = {"11 ea", "13 00", "12 3d"};
  const auto at = std::search(t.begin(), t.end(), head.begin(), head.end());
  ASSERT_NE(at, t.end());
  const std::vector<std::string> tail = {"08 0b", "09 15", "1c", "08 15", "09 0b", "08 0c", "09 0c"};
  const auto strobe = std::search(t.begin(), t.end(), tail.begin(), tail.end());
  ASSERT_NE(strobe, t.end());
  // 132 clocks, then six ones on pin 19 with their clocks.
  EXPECT_EQ(std::count(at, strobe, "08 12"), 138);
  EXPECT_EQ(std::count(at, strobe, "08 13"), 6);
  EXPECT_EQ(w->Msg->text(), "OK");
  EXPECT_EQ(c.erases, 1);
  EXPECT_EQ(c.array[7][9], 1);
  EXPECT_FALSE(c.secured);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(w->PortShadow2, 0x3D);

  // A box that takes no write: the erase fails instead of saying "OK".
  vp->faults.refuseWrites = true;
  OpAbort = 0;
  w->EraseClick();
  EXPECT_EQ(w->Msg->text().toStdString(), WriteFailedText);
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(Ami22cv10Test, AReadAfterAnEraseStartsFromTheErasesPortTwo) {
  StartWithChip();
  w->EraseClick();
  vp->ClearTrace();
  w->ReadRom();
  const auto t = Trace();
  const auto first = std::find_if(t.begin(), t.end(), [](const std::string& s) { return s.rfind("12 ", 0) == 0; });
  ASSERT_NE(first, t.end());
  // The first port-2 write after an erase is 0x38: the group-0 value starting from the 0x3D
  // shadow, as in the term-group table.
  EXPECT_EQ(*first, "12 38");
}

TEST_F(Ami22cv10Test, ShortStrobesLeaveTheChipAsItWas) {
  sim::Cv22V10Chip& c = StartWithChip();
  w->EnterProgramMode();
  // A row of zeros to row 0, with a strobe of one wait.
  Ep3->WritePort(1, 0x02);
  Ep3->WritePort(2, 0x18);
  for (int i = 0; i < 132 + 6; ++i) {
    Ep3->PinLow(19);
    Ep3->PinHigh(18);
    Ep3->PinLow(18);
  }
  Ep3->PinHigh(11);
  Ep3->PinLow(21);
  TEp3::Pause10ms();
  Ep3->PinHigh(21);
  Ep3->PinLow(11);
  UsbFlush();
  // The simulated chip refuses a strobe of a single pause. refused becomes 1, nothing is
  // programmed and row 0 gains no zero.
  EXPECT_EQ(c.refused, 1);
  EXPECT_EQ(c.programmed, 0);
  EXPECT_EQ(std::count(c.array[0].begin(), c.array[0].end(), 0), 0);
}

struct AmiRoundTripCase {
  int row;
  unsigned seed;
};
class Ami22cv10RoundTrip : public Ami22cv10Test, public ::testing::WithParamInterface<AmiRoundTripCase> {};

TEST_P(Ami22cv10RoundTrip, ProgramVerifyReadSaveAndLoadGiveBackTheArray) {
  sim::Cv22V10Chip& c = StartWithChip(GetParam().row);
  RandomMap(GetParam().seed);
  std::vector<unsigned char> map(DataBuffer, DataBuffer + kMapFuses);
  w->WriteClick();
  EXPECT_EQ(w->Msg->text(), "OK");
  EXPECT_EQ(c.refused, 0);
  // Every fuse of the map is on the chip: array, macrocell (JEDEC order), UES.
  for (int n = 0; n < kMapFuses; ++n) ASSERT_EQ(c.Fuse(n), map[static_cast<std::size_t>(n)] - '0') << "fuse " << n;
  for (int i = 64; i < 132; ++i) ASSERT_EQ(c.ues[static_cast<std::size_t>(i)], 1);
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text(), "OK!");
  EXPECT_EQ(OpAbort, 0);
  // Only the array is overwritten before ReadRom. The fuses after kBase keep the map, since the
  // read leaves them alone.
  std::memset(DataBuffer, 'x', kBase);
  w->ReadRom();
  EXPECT_EQ(w->Msg->text(), "OK!");
  for (int n = 0; n < kMapFuses; ++n) ASSERT_EQ(DataBuffer[n], map[static_cast<std::size_t>(n)]) << "fuse " << n;
  const std::string path = appDir + "back.jed";
  // Saving the read map as JEDEC and loading it again must give back the same 5892 fuses.
  PldFileW->SaveJedec(path);
  std::memset(DataBuffer, 'x', 6000);
  PldFileW->LoadJedec(path);
  for (int n = 0; n < kMapFuses; ++n) ASSERT_EQ(DataBuffer[n], map[static_cast<std::size_t>(n)]) << "fuse " << n;
}

INSTANTIATE_TEST_SUITE_P(Rows, Ami22cv10RoundTrip, ::testing::Values(AmiRoundTripCase{1, 5}, AmiRoundTripCase{4, 41}));

TEST_F(Ami22cv10Test, BlankVerifyAndSecurityJudgeTheChipsRows) {
  sim::Cv22V10Chip& c = StartWithChip();
  w->BlankClick();
  EXPECT_EQ(w->Msg->text(), "OK!");
  EXPECT_EQ(OpAbort, 0);
  // Term 9 of column 2: row 2, bit 9.
  c.array[2][9] = 0;
  w->BlankClick();
  EXPECT_EQ(w->Msg->text(), "Blank error!");
  EXPECT_EQ(OpAbort, 1);
  // The bar stops at the failing place, 9 × 132 + 2 = 1190.
  EXPECT_EQ(w->RdBar->value(), 9 * 132 + 2);
  EXPECT_EQ(vp->VppPin(), 0);

  std::memset(DataBuffer, '1', 6000);
  // The map holds the same zero at term 9 of column 2 (44*9+2 = 398), so Verify passes. The zero
  // added next, at term 120 of column 40, has no match on the chip.
  DataBuffer[44 * 9 + 2] = '0';
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text(), "OK!");
  DataBuffer[44 * 120 + 40] = '0';
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text(), "Error!");
  EXPECT_EQ(OpAbort, 1);
  // The failing place runs past the bar's range: the address box shows it.
  EXPECT_EQ(w->Edit6->text().toInt(), 120 * 132 + 40);
  EXPECT_EQ(w->RdBar->value(), w->RdBar->maximum());

  // The security read-back checks the first 44 terms of each row: a chip
  // that did not take the bit fails it, a secured one reads ones.
  c.vppMv = 16000;
  w->SecrityClick();
  EXPECT_FALSE(c.secured);
  EXPECT_EQ(w->Msg->text().toStdString(), "加密失败!!!");
  EXPECT_EQ(OpAbort, 1);
  c.vppMv = 14500;
  w->SecrityClick();
  EXPECT_TRUE(c.secured);
  EXPECT_EQ(w->Msg->text().toStdString(), "加密成功");
  // A secured chip reads all ones, so Blank passes and ReadRom returns kBase ones.
  w->BlankClick();
  EXPECT_EQ(w->Msg->text(), "OK!");
  w->ReadRom();
  EXPECT_EQ(std::count(DataBuffer, DataBuffer + kBase, '1'), kBase);
}

TEST_F(Ami22cv10Test, ProgramVerifyAndRunRefuseWithoutTheFuseWindow) {
  sim::Cv22V10Chip& c = StartWithChip();
  CloseBufferWindows();
  vp->ClearTrace();
  w->WriteClick();
  EXPECT_EQ(OpAbort, 1);
  OpAbort = 0;
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);
  w->CheckBox3->setChecked(true);
  w->Button1Click();
  // Program and Verify each give the .JED message, Run gives the shorter one, and nothing is sent.
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"必须打开*.JED文件才能执行写操作！", "必须打开*.JED文件才能执行写操作！",
                                                       "必须打开文件才能执行写操作！"}));
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(c.programmed, 0);
}

TEST_F(Ami22cv10Test, RunErasesProgramsVerifiesAndSecuresAndSkipsBlankAfterErase) {
  sim::Cv22V10Chip& c = StartWithChip();
  RandomMap(9);
  for (QCheckBox* b : {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4, w->CheckBox5}) b->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(w->Msg->text(), "Achieved!");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_TRUE(c.secured);
  const auto t = Trace();
  // Verify and the security read-back: 17 groups of 44 columns each; Blank none.
  EXPECT_EQ(std::count(t.begin(), t.end(), "02"), 2 * 17 * 44);
}

TEST_F(Ami22cv10Test, OperationsLoadTheBaseDesignAgainAfterThe22V10Engine) {
  StartWithChip();
  // The pin-test design of a 3900's start-up carries the base design's ports.
  LoadBitstream("testpin.bit");
  UsbFlush();
  vp->ClearTrace();
  w->BlankClick();
  // With testpin.bit in the box, Blank runs without loading another bitstream.
  EXPECT_EQ(LoadedBitstream, "testpin.bit");
  EXPECT_EQ(w->Msg->text(), "OK!");
  // The 22V10 window leaves its engine in the box.
  LoadBitstream("atf22v10b.bit");
  UsbFlush();
  chip->array[0][0] = 0;
  w->BlankClick();
  // After atf22v10b.bit, Blank loads vela3100.bit again, and the zeroed fuse shows as a blank
  // error.
  EXPECT_EQ(LoadedBitstream, "vela3100.bit");
  EXPECT_EQ(w->Msg->text(), "Blank error!");
}

}  // namespace
