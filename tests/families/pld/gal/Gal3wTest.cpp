// TGALx and TPalceGALx on the virtual programmer: their starts, their row and
// configuration-row streams, Program -> Verify -> Read round trips on a
// GAL16V8 and a GAL20V8, erase, security, and the faults they must not have.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <random>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileFormat.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "families/pld/gal/Gal3w.h"
#include "families/pld/Jedec.h"
#include "families/pld/gal/PalceGal.h"
#include "families/pld/PldFile.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Modal.h"
#include "sim/SocketChips.h"
#include "sim/pld/GalChip.h"
#include "families/pld/PldTestSupport.h"
#include "support/Fixture.h"

namespace {

class GalTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    UseShippedData();
    ConnectProgrammer(3900);
    w = std::make_unique<TGALx>();
  }
  void TearDown() override {
    w.reset();
    BurnixTest::TearDown();
  }
  void Choose(int row, const std::string& title = "LATTICE: GAL16V8") {
    SetDeviceParams("GAL3M " + std::to_string(row));
    SelectedDeviceIndex = row;
    DeviceTitle = title;
  }
  // Starts the window on a row with a chip of the row's kind in the socket.
  sim::GalChip& StartWithChip(int row) {
    Choose(row);
    w->StartSession();
    UsbFlush();
    const PldDeviceRow& r = w->Devices[row];
    // The row's Type picks the simulated part: 1 gives a 16V8 and any other value a 20V8. The chip
    // takes the row's Vpp pin, Vcc pin and voltage. The trace is cleared after placing, so later
    // checks see only the operation under test.
    chip = std::make_shared<sim::GalChip>(r.Type == 1 ? sim::GalChip::Gal16V8 : sim::GalChip::Gal20V8, r.VppPin,
                                          r.VccPin, r.VppMv);
    sim::Place(*vp, chip);
    vp->ClearTrace();
    return *chip;
  }
  std::vector<std::string> Trace() const {
    // Flushes first so that commands still queued by the window reach the programmer and appear in
    // the trace.
    UsbFlush();
    return vp->CommandTexts();
  }
  // A random map of the row's geometry: array, configuration and UES fuses.
  void RandomMap(unsigned seed) {
    std::mt19937 rng(seed);
    // The whole 6000-byte buffer starts as ones, so fuses past base+146 stay '1'. Of the first
    // base+146, about two thirds are '1' and one third '0'.
    std::memset(DataBuffer, '1', 6000);
    const int base = w->Base();
    for (int n = 0; n < base + 146; ++n) DataBuffer[n] = (rng() % 3) ? '1' : '0';
  }
  std::unique_ptr<TGALx> w;
  std::shared_ptr<sim::GalChip> chip;
};

TEST_F(GalTest, TheDispatcherFindsBothWindowsByTheirKeys) {
  TFamilyForm* gal = FamilyWindowFor("GAL3M");
  ASSERT_NE(dynamic_cast<TGALx*>(gal), nullptr);
  EXPECT_EQ(gal->DeviceRowCount(), 11);
  TFamilyForm* palce = FamilyWindowFor("PALCEGAL");
  ASSERT_NE(dynamic_cast<TPalceGALx*>(palce), nullptr);
  EXPECT_EQ(palce->DeviceRowCount(), 2);
  EXPECT_EQ(gal->windowTitle().toStdString(), "PLD 16v8,20v8");
  EXPECT_EQ(palce->windowTitle().toStdString(), "PALCEGAL");
  // DestroyFamilyWindows releases the two windows the dispatcher created, so they do not outlive
  // this test.
  DestroyFamilyWindows();
}

TEST_F(GalTest, StartOpensThePrefilledFuseWindowInTheRowsLines) {
  OpenBufferWindow(false);
  // A buffer of zeros makes the start's prefill visible: after StartSession every one of the 6000
  // bytes must be '1'.
  std::memset(DataBuffer, 0x00, 6000);
  Choose(4, "LATTICE: GAL20V8");
  w->StartSession();
  UsbFlush();
  EXPECT_EQ(w->Msg->text(), "OK ");
  EXPECT_EQ(w->windowTitle().toStdString(), "4: 20V8 16.5V");
  EXPECT_EQ(w->Edit7->text().toStdString(), "LATTICE: GAL20V8");
  EXPECT_EQ(FileWin, nullptr);
  ASSERT_NE(PldFileW, nullptr);
  EXPECT_EQ(PldFileW->FuseWidth, 40);
  EXPECT_EQ(PldFileW->FuseRows, 64);
  // The window holds 70 lines of 40 fuses, 2800 in all, which is more than the 64 array rows.
  EXPECT_EQ(PldFileW->FuseCount, 70 * 40);
  EXPECT_EQ(std::count(DataBuffer, DataBuffer + 6000, '1'), 6000);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/vela3100.bit");
  EXPECT_EQ(vp->GndPin(), 20);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->VppMv(), 16500);
  // A second start keeps the map it finds.
  DataBuffer[5] = '0';
  // Row 1 is a 16V8, so the second start reshapes the window to 32-fuse lines. It still leaves the
  // buffer as it finds it, so the cleared fuse 5 survives.
  Choose(1);
  w->StartSession();
  EXPECT_EQ(DataBuffer[5], '0');
  EXPECT_EQ(PldFileW->FuseWidth, 32);
}

TEST_F(GalTest, The22V10RowIsRefusedWithAPointerToItsWindow) {
  Choose(7, "LATTICE: GAL22V10A");
  w->StartSession();
  EXPECT_EQ(w->Msg->text().toStdString(), Gal22V10RowText);
  vp->ClearTrace();
  for (auto handler : {&TGALx::ReadRom, &TGALx::EraseClick, &TGALx::BlankClick, &TGALx::WriteClick,
                       &TGALx::VerifyClick, &TGALx::SecrityClick}) {
    // OpAbort is reset before each handler, so each one has to set it on its own. The empty trace
    // after the loop shows that none of them sent anything.
    OpAbort = 0;
    (w.get()->*handler)();
    EXPECT_EQ(OpAbort, 1);
  }
  EXPECT_TRUE(Trace().empty());
}

TEST_F(GalTest, RowWriteStreamsOfThe16V8) {
  StartWithChip(1);
  // RowBuffer holds '1','0'. WriteRow16V8 takes row address 33 and a bit count of 2, so two bit
  // groups follow the port setup.
  std::memset(w->RowBuffer, '1', 2);
  w->RowBuffer[1] = '0';
  w->WriteRow16V8(33, 2);
  EXPECT_EQ(Trace(), (std::vector<std::string>{
                         "0e 1a 16 00", "12 1d", "11 00", "13 0c",         // pin control, row 33 on the ports
                         "08 13", "08 12", "09 12", "09 13", "08 12", "09 12",  // bits 1, 0
                         "09 15", "1b", "1b", "1b", "1b", "08 15"}));     // program strobe
  vp->ClearTrace();
  // A second row address changes the three port writes after the pin control, and only those three
  // are compared.
  w->WriteRow16V8(60, 0);
  const auto t = Trace();
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(t.begin() + 1, t.begin() + 4), (std::vector<std::string>{"12 1d", "11 e0", "13 08"}));
}

TEST_F(GalTest, RowStreamsOfThe20V8) {
  StartWithChip(5);
  w->RowBuffer[0] = '1';
  // 0b111111 is row 63, written with one bit. The 20V8 stream starts directly with its port
  // writes.
  w->WriteRow20V8(0b111111, 1);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"11 9c", "12 29", "13 18", "08 13", "08 12", "09 12", "09 15", "1b",
                                               "1b", "1b", "08 15"}));
  vp->ClearTrace();
  w->ReadRow20V8(2, 2);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"11 04", "13 00", "12 28", "12 20", "12 28", "0e 1a 17 00", "03",
                                               "08 12", "09 12", "03", "08 12", "09 12", "07"}));
}

TEST_F(GalTest, TheConfigurationRowTakesTwoRepliesAndEveryMappedFuse) {
  StartWithChip(2);
  vp->ClearTrace();
  // The 82 bits of row 60 come back in two replies: 82 '03' queries and two '07'.
  w->ReadRow16V8(60, 82);
  const auto t = Trace();
  EXPECT_EQ(std::count(t.begin(), t.end(), "03"), 82);
  EXPECT_EQ(std::count(t.begin(), t.end(), "07"), 2);
  // Every bit of the row carries one fuse; no two bits the same one.
  std::vector<int> offsets;
  // 82 is 146 less the 64 UES fuses at base+8..base+71. The bits must map to distinct offsets
  // between 0 and 145, with AC0, SYN and the product-term disables at 80 and 143 pinned.
  for (int b = 0; b < 82; ++b) offsets.push_back(TGALx::ConfigFuseOffset(b));
  std::sort(offsets.begin(), offsets.end());
  EXPECT_EQ(std::adjacent_find(offsets.begin(), offsets.end()), offsets.end());
  EXPECT_EQ(offsets.front(), 0);
  EXPECT_EQ(offsets.back(), 145);
  EXPECT_EQ(TGALx::ConfigFuseOffset(4), 145);   // AC0
  EXPECT_EQ(TGALx::ConfigFuseOffset(77), 144);  // SYN
  EXPECT_EQ(TGALx::ConfigFuseOffset(9), 80);    // first product-term disable fuse
  EXPECT_EQ(TGALx::ConfigFuseOffset(72), 143);
}

TEST_F(GalTest, AnAllOnesConfigurationKeepsTheRowOfOnes) {
  StartWithChip(1);
  // With every fuse '1', the configuration row that WriteConfigRow builds is 82 ones, and the chip
  // records a single write, to row 60.
  std::memset(DataBuffer, '1', 6000);
  w->EnterProgramMode();
  w->WriteConfigRow();
  EXPECT_EQ(std::string(w->RowBuffer, 82), std::string(82, '1'));
  EXPECT_EQ(chip->rowsWritten, std::vector<int>{60});
}

struct RoundTripCase {
  int row;
  unsigned seed;
};
class GalRoundTrip : public GalTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(GalRoundTrip, ProgramVerifyReadGiveBackTheMap) {
  sim::GalChip& c = StartWithChip(GetParam().row);
  RandomMap(GetParam().seed);
  const int base = w->Base();
  // Two product terms disabled: the chip must carry them.
  DataBuffer[base + 80] = '0';
  DataBuffer[base + 143] = '0';
  std::vector<unsigned char> map(DataBuffer, DataBuffer + base + 146);
  w->WriteClick();
  EXPECT_EQ(w->Msg->text(), "OK");
  EXPECT_EQ(c.refused, 0);
  EXPECT_EQ(c.config[9], 0);
  EXPECT_EQ(c.config[72], 0);
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text(), "OK!");
  EXPECT_EQ(OpAbort, 0);
  // Filling with 'x' means every compared fuse must be written by the read rather than left over
  // from before.
  std::memset(DataBuffer, 'x', 6000);
  w->ReadRom();
  EXPECT_EQ(w->Msg->text(), "OK!");
  for (int n = 0; n < base + 146; ++n) {
    // Fuses base+8 .. base+71 are the UES, the rest of base.. the configuration.
    ASSERT_EQ(DataBuffer[n], map[static_cast<std::size_t>(n)]) << "fuse " << n;
  }
  EXPECT_EQ(PldFileW->FuseWidth, w->Width());
}

INSTANTIATE_TEST_SUITE_P(Chips, GalRoundTrip,
                         ::testing::Values(RoundTripCase{1, 16}, RoundTripCase{3, 3}, RoundTripCase{4, 20},
                                           RoundTripCase{9, 9}));

TEST_F(GalTest, VerifySeesAProductTermTheChipDoesNotDisable) {
  sim::GalChip& c = StartWithChip(1);
  std::memset(DataBuffer, '1', 6000);
  w->WriteClick();
  // Offset 100 is configuration bit 29. Program left that bit 1 on the chip, so Verify must report
  // a configuration mismatch and abort.
  DataBuffer[w->Base() + 100] = '0';  // the map disables a term the chip keeps
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text(), "Config Error!!!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(c.config[29], 1);
}

TEST_F(GalTest, SecurityMakesVerifyFail) {
  StartWithChip(2);
  RandomMap(5);
  w->WriteClick();
  w->VerifyClick();
  ASSERT_EQ(w->Msg->text(), "OK!");
  // Security ends with Vpp and Vcc released, and a secured chip then fails Verify.
  w->SecrityClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "终止");
  EXPECT_TRUE(chip->secured);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text(), "Error!!!");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(GalTest, EraseBlankAndRun) {
  StartWithChip(1);
  RandomMap(8);
  // After Program the chip is not blank, so Blank fails until Erase clears it.
  w->WriteClick();
  w->BlankClick();
  EXPECT_EQ(w->Msg->text(), "Blank error!");
  EXPECT_EQ(OpAbort, 1);
  w->EraseClick();
  EXPECT_EQ(w->Msg->text(), "OK");
  EXPECT_EQ(OpAbort, 0);
  w->BlankClick();
  EXPECT_EQ(w->Msg->text(), "OK");
  EXPECT_EQ(OpAbort, 0);
  // Run: Erase, Blank, Program, Verify, Security.
  for (QCheckBox* b : {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4, w->CheckBox5}) b->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(w->Msg->text(), "OK!");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_TRUE(chip->secured);
}

struct EraseCase {
  int failing;         // bulk erases the chip ignores
  std::size_t writes;  // row-63 writes the window sends
  const char* text;
  int abort;
};
class GalErase : public GalTest, public ::testing::WithParamInterface<EraseCase> {};

// Erase tries up to ten times and says so when the chip never reads erased.
TEST_P(GalErase, RetriesUntilTheConfigurationRowReadsErased) {
  sim::GalChip& c = StartWithChip(1);
  RandomMap(2);
  w->WriteClick();
  // The chip ignores the first failErases bulk erases, and each attempt writes row 63 once. Two
  // ignored erases give 3 writes and nine give 10, while 100 uses up all ten attempts and fails.
  c.failErases = GetParam().failing;
  c.rowsWritten.clear();
  w->EraseClick();
  EXPECT_EQ(c.rowsWritten, std::vector<int>(GetParam().writes, 63));
  EXPECT_EQ(w->Msg->text().toStdString(), GetParam().text);
  EXPECT_EQ(OpAbort, GetParam().abort);
  // Vpp and Vcc are released whether the erase succeeds or fails.
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

INSTANTIATE_TEST_SUITE_P(Attempts, GalErase,
                         ::testing::Values(EraseCase{0, 1, "OK", 0}, EraseCase{2, 3, "OK", 0},
                                           EraseCase{9, 10, "OK", 0}, EraseCase{100, 10, GalEraseFailedText, 1}));

TEST_F(GalTest, ProgramAndVerifyNeedTheFuseWindowAndRunRefusesWithoutIt) {
  StartWithChip(1);
  // With the buffer windows closed, Program and Verify have no fuse map to work from.
  CloseBufferWindows();
  vp->ClearTrace();
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Bad file format!", "Bad file format!"}));
  w->CheckBox3->setChecked(true);
  vp->ClearTrace();
  // Run with Program ticked refuses before any command is sent, with a message of its own.
  w->Button1Click();
  EXPECT_EQ(dialogs.Texts().back(), "必须打开文件才能执行写操作！");
  EXPECT_TRUE(Trace().empty());
  // The guard concerns Program only: Security alone runs.
  w->CheckBox3->setChecked(false);
  w->CheckBox5->setChecked(true);
  w->Button1Click();
  EXPECT_TRUE(chip->secured);
}

TEST_F(GalTest, WithoutAProgrammerNothingIsSent) {
  Detach();
  // Besides detaching the box, Connected is cleared so the link reports no programmer.
  Ep3->Connected = 0;
  Choose(1);
  w->StartSession();
  EXPECT_EQ(w->Msg->text(), "No find VELA programmer!");
  w->ReadRom();
  EXPECT_EQ(OpAbort, 1);
}

class PalceTest : public GalTest {
 protected:
  void SetUp() override {
    GalTest::SetUp();
    p = std::make_unique<TPalceGALx>();
  }
  void TearDown() override {
    p.reset();
    GalTest::TearDown();
  }
  std::unique_ptr<TPalceGALx> p;
};

TEST_F(PalceTest, ReadBlankAndVerifyAreDisabled) {
  // The PALCE window offers Program but not Read, Blank or Verify, nor their Run boxes 2 and 4.
  for (QWidget* c : {static_cast<QWidget*>(p->Read1), static_cast<QWidget*>(p->Blank),
                     static_cast<QWidget*>(p->Verify), static_cast<QWidget*>(p->CheckBox2),
                     static_cast<QWidget*>(p->CheckBox4)})
    EXPECT_FALSE(c->isEnabled());
  EXPECT_TRUE(p->Write->isEnabled());
}

TEST_F(PalceTest, StartAndTheRowWriteWithItsProgramPulse) {
  OpenBufferWindow(false);
  SetDeviceParams("PALCEGAL 1");
  SelectedDeviceIndex = 1;
  DeviceTitle = "AMD: PALCE16V8H";
  const std::string loaded = LastBitstreamPath;
  p->StartSession();
  UsbFlush();
  EXPECT_EQ(LastBitstreamPath, loaded);  // no bitstream of its own
  EXPECT_EQ(FileWin, nullptr);
  ASSERT_NE(PldFileW, nullptr);
  EXPECT_EQ(PldFileW->FuseWidth, 34);
  EXPECT_EQ(vp->VppMv(), 10000);
  vp->ClearTrace();
  p->RowBuffer[0] = '0';
  // One '0' bit goes to row 61, which is 111101 in binary: the address marked in the stream.
  p->WritePalceRow(61, 1);
  EXPECT_EQ(Trace(), (std::vector<std::string>{
                         "0e 1b 0c 00", "09 12", "09 0f", "08 0e",
                         "08 0c", "08 0b", "09 0b", "08 0c", "08 0b", "09 0b", "08 0c", "08 0b", "09 0b",
                         "08 0c", "08 0b", "09 0b", "09 0c", "08 0b", "09 0b", "08 0c", "08 0b", "09 0b",  // 111101
                         "09 0e", "08 0f", "09 0c", "08 0b", "09 0b",
                         "1b", "1b", "1b", "1b", "08 12"}));
}

TEST_F(PalceTest, RunErasesProgramsAndSecures) {
  SetDeviceParams("PALCEGAL 1");
  SelectedDeviceIndex = 1;
  p->StartSession();
  for (QCheckBox* b : {p->CheckBox1, p->CheckBox3, p->CheckBox5}) b->setChecked(true);
  p->CheckBox2->setChecked(true);  // a disabled box is no step
  p->Button1Click();
  EXPECT_EQ(p->Msg->text(), "Achieved!");
  EXPECT_EQ(OpAbort, 0);
  const auto t = Trace();
  // Run here never reads the chip back, so no '03' query appears.
  EXPECT_EQ(std::count(t.begin(), t.end(), "03"), 0);
}

}  // namespace

namespace {

// What a user does: opens a ".JED" file, picks a GAL20V8, programs, verifies,
// reads back and saves the map again; the saved file holds the same fuses.
class GalEndToEnd : public GalTest {
 protected:
  void SetUp() override {
    GalTest::SetUp();
    // The main window and the format dialog let LoadFileClick and SaveBufClick run their file
    // paths with the dialog accepted.
    test::OpenMainWindowWithFormatDialog();
  }
};

TEST_F(GalEndToEnd, OpenProgramVerifyReadAndSaveAJedFile) {
  std::mt19937 rng(77);
  std::vector<unsigned char> map(2706);
  // 2706 fuses, about a quarter of them zero, are written as a JEDEC file with 40-fuse lines for a
  // GAL20V8.
  for (auto& f : map) f = (rng() % 4) ? '1' : '0';
  jedec::WriteRequest q;
  q.fuses = map.data();
  q.count = 2706;
  q.lineWidth = 40;
  q.device = "GAL20V8";
  // Each path pushed to dialogs.files is queued before the click that uses it: this one before
  // LoadFileClick, back.jed before SaveBufClick.
  dialogs.files.push_back(WriteFile("design.jed", jedec::Write(q)));
  MainForm->LoadFileClick();
  ASSERT_NE(PldFileW, nullptr);
  EXPECT_EQ(PldFileW->FuseWidth, 40);

  // Row 6 is started after the load, and a start keeps the map it finds, so Program writes the
  // loaded fuses.
  sim::GalChip& c = StartWithChip(6);
  w->EraseClick();
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text(), "OK!");
  EXPECT_EQ(c.refused, 0);
  // Zeros before ReadRom make the saved file depend on what the read brings back.
  std::memset(DataBuffer, '0', 6000);
  w->ReadRom();
  dialogs.files.push_back(appDir + "back.jed");
  MainForm->SaveBufClick();
  const jedec::ReadResult back = jedec::Read(ReadFile(appDir + "back.jed"), DataBufferSize);
  // The saved file's checksum and transmission value must agree with what jedec::Read computes
  // from it.
  EXPECT_FALSE(back.ChecksumMismatch());
  EXPECT_EQ(back.transmission, back.transmissionComputed);
  ASSERT_EQ(back.Extent(), 2706);
  // Every fuse of the map (array, XOR, UES, AC1, product-term disable, SYN,
  // AC0) went to the chip and came back from it.
  for (int n = 0; n < 2706; ++n) ASSERT_EQ(back.FuseChar(n), static_cast<char>(map[static_cast<std::size_t>(n)])) << n;
}

}  // namespace
