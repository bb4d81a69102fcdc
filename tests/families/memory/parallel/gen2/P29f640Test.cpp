// TP29f640x on the virtual programmer: the gen-2 bus helpers' bytes, the
// window's own sequences, the contact-and-ID check, the protect walks and the
// protection register, and round trips on an 8-bit and a 16-bit row.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/DeviceList.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/memory/parallel/gen2/P29f640.h"
#include "families/memory/parallel/gen2/Gen2WindowSupport.h"
#include "link/LinkGlobals.h"
#include "sim/memory/Flash29Chip.h"
#include "sim/SocketChips.h"

namespace {

// Rows used below: 2 "tsop48p29.bit" (16-bit TSOP48), 8 "MBM29f080tsop40.bit"
// (8-bit TSOP40), 6 "Am29lv160sop44.bit" (16-bit, no contact mask).
const char* const k29LV160 = "P29F640 2 #01,00,c4,22 mem=5 vcc=3300 dly=3 prt=1 msk=15";
const char* const k29F080 = "P29F640 8 #01,d5,00,00 mem=4 vcc=5000 dly=2 prt=2 msk=6";

class P29f640Test : public test::Gen2WindowTest<TP29f640x> {
 protected:
  // A 29F/29LV chip wired by the chosen row.
  std::shared_ptr<sim::Flash29Chip> InsertChip(unsigned mfr, unsigned device) {
    // The chip is wired by the chosen row, takes the row's data width, and has LastAddress + 1
    // bytes.
    auto chip = std::make_shared<sim::Flash29Chip>(RowPins(), w->Chip.DataWidth, w->Chip.LastAddress + 1, mfr, device);
    sim::Place(*vp, chip);
    return chip;
  }
  // One bus cycle n as the window sends it. For example, n=3 gives "0a 12 37" (3 * 16 + 7 = 0x37),
  // then the strobe "0a 12 04" and "0a 12 84".
  static std::vector<std::string> Cycle(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "0a 12 %02x", n * 16 + 7);
    return {text, "0a 12 04", "0a 12 84"};
  }
  // Concatenates the cycles in order, so {1, 2, 4} gives nine strings beginning "0a 12 17", "0a 12
  // 27", "0a 12 47".
  static std::vector<std::string> Cycles(std::initializer_list<int> ns) {
    std::vector<std::string> out;
    for (int n : ns)
      for (const auto& s : Cycle(n)) out.push_back(s);
    return out;
  }
};

TEST_F(P29f640Test, TheDispatcherFindsTheWindowByItsKey) {
  // This window is the dispatcher's, separate from the fixture's w, and DestroyFamilyWindows ends
  // it before teardown.
  TFamilyForm* form = FamilyWindowFor("P29F640");
  ASSERT_NE(dynamic_cast<TP29f640x*>(form), nullptr);
  // Thirteen rows, numbered 0 to 12; the refusal cases below use row 13 as the one past the end.
  EXPECT_EQ(form->DeviceRowCount(), 13);
  EXPECT_EQ(form->DeviceRowName(8), "MBM29f080tsop40.bit");
  DestroyFamilyWindows();
}

// --- the bus helpers ---------------------------------------------------------------

TEST_F(P29f640Test, BusHelpersSendTheirRegisterWrites) {
  StartOn(k29LV160);
  // Setting bit 5 writes 0x80 | 5 = 0x85 to register 12, and clearing it writes 0x05.
  w->SetControlBit(5);
  w->ClearControlBit(5);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0a 12 85", "0a 12 05"}));
  vp->ClearTrace();
  w->JedecCycle(3);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0a 12 37", "0a 12 04", "0a 12 84"}));
  vp->ClearTrace();
  // 0x123456 goes out low byte first: 0x56 to register 15, 0x34 to 16 and 0x12 to 17.
  w->SetAddress(0x123456);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0a 15 56", "0a 16 34", "0a 17 12"}));
  vp->ClearTrace();
  w->WriteCommandWord(0x90);
  // The word goes low byte first (0x90, then 0x00), followed by the strobe.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"45 90 00", "0a 12 04", "0a 12 84"}));
}

TEST_F(P29f640Test, EnterProgramModePowersTheRowsPinAndIdlesTheLines) {
  StartOn(k29LV160);
  ASSERT_TRUE(w->EnterProgramMode());
  const std::vector<std::string> expected = {
      "0e 15 15 00", "1b", "08 15", "1b",   // VCC on pin 21, the row's wait
      "1a", "0e 1f 00 00", "07",            // the current check
      "0a 12 07", "0a 12 04", "0a 12 84",   // bus cycle 0
      "0a 12 82", "0a 12 84", "0a 12 83", "0a 12 85",
      "0a 15 00", "0a 16 00", "0a 17 00",
      "0a 12 81", "0a 12 03", "0e 19 00 00"};
  // The whole trace must match, so an extra or reordered command fails the test.
  EXPECT_EQ(Trace(), expected);
}

// --- start and its refusals --------------------------------------------------------------

TEST_F(P29f640Test, StartLoadsTheRowsBitstreamWhateverTheCaseOnDisk) {
  StartOn(k29F080);
  // The start's message carries a trailing space.
  EXPECT_EQ(Msg(), "OK ");
  EXPECT_EQ(w->CurrentRow(), 8);
  // The row names "MBM29f080tsop40.bit"; the folder holds "mbm29f080tsop40.bit".
  EXPECT_EQ(LoadedBitstream, "MBM29f080tsop40.bit");
  // LoadedBitstream keeps the row's spelling, while the programmer is sent the lowercase file.
  EXPECT_TRUE(vp->Speaks("mbm29f080tsop40"));
  EXPECT_EQ(w->Chip.LastAddress, 0xFFFFF);
  // mem=4 is 1 MB on this row, so the window, Edit3 and FileWin all end at 0xFFFFF.
  EXPECT_EQ(w->DeviceEnd, 0xFFFFF);
  EXPECT_EQ(w->Edit3->text(), "fffff");
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(FileWin->LastAddress, 0xFFFFF);
  EXPECT_EQ(vp->VccMv(), 5000);
  // The start sets VPP to 12000 mV on this 5 V row.
  EXPECT_EQ(vp->VppMv(), 12000);
  EXPECT_EQ(vp->GndPin(), 20);
  EXPECT_EQ(w->windowTitle().toStdString(), "AMD: AM29F040");
  // msk=6: protect and unprotect, no temporary unprotect, no register.
  EXPECT_FALSE(w->TempUnprotect->isVisibleTo(w.get()));
  EXPECT_TRUE(w->Protect->isVisibleTo(w.get()));
  EXPECT_TRUE(w->UnProtect->isVisibleTo(w.get()));
  EXPECT_FALSE(w->Bit128->isVisibleTo(w.get()));
}

struct P29f640Refusal {
  const char* params;
  const char* names;  // the key the refusal names
};

class P29f640RefusalTest : public P29f640Test, public ::testing::WithParamInterface<P29f640Refusal> {};

// A density the row lacks would work a chip of 0 bytes and report OK; no
// VCC level fits both the 5 V and the 3 V parts of a row.
TEST_P(P29f640RefusalTest, StartRefusesWhatWouldWorkAWrongChip) {
  // StartSession runs by hand after Choose, so its refusal shows in CurrentRow and the message.
  Choose(GetParam().params);
  w->StartSession();
  EXPECT_EQ(w->CurrentRow(), -1);
  EXPECT_NE(Msg().find(GetParam().names), std::string::npos) << Msg();
  vp->ClearTrace();
  w->ReadClick();
  // After a refused start, a Read must send nothing at all.
  EXPECT_TRUE(Trace().empty());
}

// Row 13 is one past the thirteen rows counted above.
INSTANTIATE_TEST_SUITE_P(Entries, P29f640RefusalTest,
                         ::testing::Values(P29f640Refusal{"P29F640 8 vcc=5000", "mem="},       // absent: density 0
                                           P29f640Refusal{"P29F640 8 mem=8 vcc=5000", "mem="},  // past the table
                                           P29f640Refusal{"P29F640 6 mem=4 vcc=3300", "mem="},  // row 6 has only 5
                                           P29f640Refusal{"P29F640 8 mem=4", "vcc="},
                                           P29f640Refusal{"P29F640 13 mem=4 vcc=5000", "row 13"}));

// --- the window's sequences ---------------------------------------------------------------

TEST_F(P29f640Test, EraseRunsTheChipEraseCyclesAndWaitsDlyTimes100ms) {
  StartOn("P29F640 8 mem=4 vcc=5000 dly=3");
  auto chip = InsertChip(0x01, 0xD5);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->EraseClick();
  const auto all = Trace();
  // The write state, cycles 1, 2, 4, 1, 2, 5 (0x17, 0x27, 0x47, 0x17, 0x27, 0x57), one "1c" wait
  // per unit of dly=3, then the close and the "0e 14" and "0e 15" supply writes with zero.
  auto expected = std::vector<std::string>{"0a 12 01", "0a 12 83", "0a 12 02"};  // write state
  const auto cycles = Cycles({1, 2, 4, 1, 2, 5});
  expected.insert(expected.end(), cycles.begin(), cycles.end());
  for (int i = 0; i < 3; ++i) expected.push_back("1c");
  for (const char* s : {"0a 12 82", "0e 14 00 00", "0e 15 00 00", "1b"}) expected.push_back(s);
  // From() cuts the trace at the first "0a 12 01", and EXPECT_EQ then also fails if anything
  // follows the expected tail.
  EXPECT_EQ(From("0a 12 01"), expected);
  EXPECT_EQ(Msg(), "OK");
  EXPECT_EQ(chip->erases, 1);
  // The cells were zeroed first, so 0xFF here proves the erase reached the chip.
  EXPECT_EQ(chip->cells[0x12345], 0xFF);
}

TEST_F(P29f640Test, WithoutDlyTheEraseWaitsTheDefaultForTheDensity) {
  StartOn("P29F640 8 mem=4 vcc=5000");
  EXPECT_EQ(w->EraseDelay, 100);  // 1 MB: 10 s
  StartOn("P29F640 2 mem=7 vcc=3300");
  EXPECT_EQ(w->EraseDelay, 800);  // 8 MB: 80 s
  w->EraseClick();
  // With no dly= the wait count is the density's default: 800 "1c" waits for the 8 MB row.
  EXPECT_EQ(Count(Trace(), "1c"), 800);
  EXPECT_EQ(Msg(), "OK");
}

TEST_F(P29f640Test, IdRunsCyclesOneTwoSevenZeroAndShowsTheWordsOfA16BitRow) {
  StartOn(k29LV160);
  // The device word 0x22C4 appears in the ID as c4 then 22, with a 00 in the second byte because
  // the row is 16 bits wide.
  InsertChip(0x01, 0x22C4);
  w->MFGClick();
  const auto after = From("0a 12 01");
  auto expected = std::vector<std::string>{"0a 12 01", "0a 12 83", "0a 12 02"};
  // Cycles 1, 2, 7, 0 are 0x17, 0x27, 0x77 and 0x07, followed by address 0, the read state and the
  // "41 08" ID read.
  const auto cycles = Cycles({1, 2, 7, 0});
  expected.insert(expected.end(), cycles.begin(), cycles.end());
  for (const char* s : {"0a 15 00", "0a 16 00", "0a 17 00", "0a 12 81", "0a 12 03", "41 08", "0e 15 00 00", "1b"})
    expected.push_back(s);
  EXPECT_EQ(after, expected);
  EXPECT_EQ(Msg(), "MFG ID=01,00,c4,22");
  // The bytes shown are also kept in ReadIdBytes.
  EXPECT_EQ(ReadIdBytes[2], 0xC4);
}

TEST_F(P29f640Test, ProgramSendsAWordCommandOn16BitRowsAndTwoByteCommandsOn8BitRows) {
  StartOn(k29LV160);
  DataBuffer[0] = 0x34;
  DataBuffer[1] = 0x12;
  w->Edit3->setText("1");
  w->WriteClick();
  auto all = Trace();
  // On a 16-bit row the two buffer bytes go out as one "42" word, low byte first.
  EXPECT_EQ(Count(all, "42 34 12"), 1);
  EXPECT_TRUE(Contains(all, {"0a 12 01", "0a 12 83", "0a 12 02", "42 34 12"}));
  EXPECT_EQ(Msg(), "OK!");

  // The buffer still holds 0x34 and 0x12 from the first write; on the 8-bit row each becomes its
  // own "43" command.
  StartOn("P29F640 8 mem=4 vcc=5000 ptw=2");
  w->Edit3->setText("1");
  w->WriteClick();
  all = Trace();
  EXPECT_TRUE(Contains(all, {"0a 12 02", "43 34", "43 12", "0e 14 00 00"})) << vp->TraceText();
  // The fillers of "ptw=" follow each byte command.
  EXPECT_TRUE(Contains(vp->CommandTexts(true), {"43 34", "00", "00", "43 12", "00", "00"}));
}

// --- the contact and ID check ---------------------------------------------------------------

TEST_F(P29f640Test, OnA3300TheCheckLoadsChkpinAndTheRowsBitstreamAgain) {
  ConnectProgrammer(3300);
  settings.detectPins = true;
  StartOn("P29F640 8 mem=4 vcc=5000");
  InsertChip(0x01, 0xD5);
  const int loads = vp->loads;
  w->BlankClick();
  // On the 3300 the check loads chkpin.bit and then reloads the row's file, so the row's bitstream
  // is the last one loaded.
  EXPECT_EQ(vp->loads, loads + 2);  // chkpin.bit, then MBM29f080tsop40.bit
  EXPECT_EQ(LoadedBitstream, "MBM29f080tsop40.bit");
  EXPECT_EQ(Msg(), "OK");
}

TEST_F(P29f640Test, OnA3500TheCheckLoadsNothing) {
  ConnectProgrammer(3500);
  settings.detectPins = true;
  StartOn("P29F640 8 mem=4 vcc=5000");
  InsertChip(0x01, 0xD5);
  const int loads = vp->loads;
  w->BlankClick();
  // On the 3500 the same check changes no bitstream.
  EXPECT_EQ(vp->loads, loads);
  EXPECT_EQ(Msg(), "OK");
}

TEST_F(P29f640Test, WithNeitherSettingTickedNoCheckAndNoIdReadHappen) {
  StartOn(k29F080);
  // A chip with other codes is inserted, yet no dialog appears and no "41 08" ID read is sent, so
  // Blank runs unchecked.
  InsertChip(0x04, 0x99);  // another chip: the check would ask
  w->BlankClick();
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(Count(Trace(), "41 08"), 0);
  EXPECT_EQ(Msg(), "OK");
}

TEST_F(P29f640Test, AMismatchingIdAnsweredNoSendsNothingToTheChipAndEndsRun) {
  new TMainForm;
  settings.detectPins = true;
  StartOn(k29F080);
  auto chip = InsertChip(0x04, 0x99);
  for (QCheckBox* box : {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(true);
  // The single No answers the type question.
  dialogs.answers.push_back(platform::mrNo);
  w->Button1Click();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Type error\nContinue?");
  // After the ID read (its block and VCC off) nothing more reaches the chip.
  const auto after = From("41 08");
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()),
            (std::vector<std::string>{"0e 15 00 00", "1b"}));
  EXPECT_EQ(chip->erases, 0);
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_NE(Msg(), "Achieved");
  // The good-chip counter stays at 0.
  EXPECT_EQ(MainForm->Edit1->text(), "0");
}

// --- Run ------------------------------------------------------------------------------------

TEST_F(P29f640Test, AutoRunCountsAndStampsEveryGoodChip) {
  new TMainForm;
  settings.autoRun = true;
  // One answer asks for a second chip and the next exits, giving two waits and two counted chips.
  settings.answers = {1, 0};  // a second chip, then Exit
  StartOn("P29F640 8 mem=4 vcc=5000 dly=1");
  InsertChip(0x01, 0xD5);
  w->CheckBox1->setChecked(true);
  w->CheckBox2->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(settings.waits, 2);
  EXPECT_EQ(MainForm->Edit1->text(), "2");
  EXPECT_EQ(Msg(), "Achieved");
}

TEST_F(P29f640Test, RunSkipsTheItemsThatMskHides) {
  new TMainForm;
  // prt=2 with no msk= hides the protect items, so the ticked CheckBox6 and CheckBox7 send no
  // pulse, and Run goes on to Blank and counts the chip.
  StartOn("P29F640 8 mem=4 vcc=5000 dly=1 prt=2");  // no msk=: every protect control hidden
  auto chip = InsertChip(0x01, 0xD5);
  w->CheckBox6->setChecked(true);
  w->CheckBox7->setChecked(true);
  w->CheckBox2->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(chip->protectPulses, 0);
  EXPECT_EQ(Msg(), "Achieved");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

// --- protection -----------------------------------------------------------------------------

TEST_F(P29f640Test, InSystemProtectWalksWordAddressesWithRESETAtTheHighVoltage) {
  StartOn(k29LV160);
  auto chip = InsertChip(0x01, 0x22C4);
  w->Edit2->setText("0");
  w->Edit3->setText("3ffff");  // words 0 to 1ffff: two 64 KB sectors
  w->ProtectClick();
  const auto all = Trace();
  // VPP goes on pin 44 (0x2c) after the write state.
  EXPECT_TRUE(Contains(all, {"0a 12 83", "0a 12 02", "0a 12 01", "0e 14 2c 00"})) << vp->TraceText();
  // 0x20 steps of 0x1000 words, each at its 4K block with the flags 0x002.
  EXPECT_EQ(Count(all, "45 60 00"), 0x20);
  EXPECT_TRUE(Contains(all, {"0a 15 02", "0a 16 00", "0a 17 00", "45 60 00", "0a 12 04", "0a 12 84", "1b", "1b"}));
  // The last step is word 0x1f000 with flags 0x002, that is 0x1f002, sent as 02, f0, 01.
  EXPECT_TRUE(Contains(all, {"0a 15 02", "0a 16 f0", "0a 17 01", "45 60 00"}));
  EXPECT_EQ(Msg(), "OK");
  EXPECT_TRUE(chip->protectedSectors[0]);
  EXPECT_TRUE(chip->protectedSectors[3]);
  EXPECT_FALSE(chip->protectedSectors[4]);

  // A protected sector keeps its bytes through an erase and a program.
  chip->cells[0] = 0x5A;
  // Erase leaves a protected cell as it was.
  w->EraseClick();
  EXPECT_EQ(chip->cells[0], 0x5A);

  w->UnProtectClick();
  // Unprotect walks with the flags 0x042 instead of 0x002.
  EXPECT_TRUE(Contains(Trace(), {"0a 15 42", "0a 16 00", "0a 17 00", "45 60 00"}));
  EXPECT_FALSE(chip->protectedSectors[0]);
  EXPECT_FALSE(chip->protectedSectors[3]);
}

TEST_F(P29f640Test, TemporaryUnprotectLetsEraseReachProtectedSectors) {
  StartOn(k29LV160);
  auto chip = InsertChip(0x01, 0x22C4);
  chip->ProtectAll(true);
  chip->cells[0] = 0x5A;
  // CheckBox5 is the temporary unprotect: the erase reaches the protected cells, and the sectors
  // stay protected afterwards.
  w->CheckBox5->setChecked(true);
  w->EraseClick();
  EXPECT_TRUE(Contains(Trace(), {"0e 14 2c 00", "1a", "0e 1f 00 00"}));  // VPP on pin 44 before the current check
  EXPECT_EQ(chip->cells[0], 0xFF);
  EXPECT_TRUE(chip->protectedSectors[0]);
}

TEST_F(P29f640Test, HighVoltageProtectPulsesWithVppOnBothProtectPins) {
  StartOn(k29F080);
  auto chip = InsertChip(0x01, 0xD5);
  // The walk covers 0x10000 and 0x11000, two pulses in sector 1, while sector 0 stays unprotected.
  w->Edit2->setText("10000");
  w->Edit3->setText("12000");
  w->ProtectClick();
  const auto all = Trace();
  EXPECT_TRUE(Contains(all, {"0e 14 1b 00", "0e 14 05 00"}));  // pin 27, then pin 5 (bit 7 dropped below 5100)
  EXPECT_TRUE(Contains(all, {"0a 15 02", "0a 16 00", "0a 17 01", "45 ff ff", "0a 12 04", "19", "0a 12 84"}));
  EXPECT_EQ(Count(all, "45 ff ff"), 2);  // 0x10000 and 0x11000
  EXPECT_EQ(Msg(), "OK");
  EXPECT_EQ(chip->protectPulses, 2);
  EXPECT_TRUE(chip->protectedSectors[1]);
  EXPECT_FALSE(chip->protectedSectors[0]);
  w->UnProtectClick();
  EXPECT_FALSE(chip->protectedSectors[1]);
}

TEST_F(P29f640Test, ProtectByCommandWritesTheUnlockWordsAndCannotBeUndone) {
  // prt=3 protects by command; the six unlock words at 0x555 and 0x2AA are followed by ten "1c"
  // waits.
  StartOn("P29F640 1 mem=6 vcc=3300 prt=3 cm3=3 msk=10");
  auto chip = InsertChip(0x1F, 0x00C9);
  w->ProtectClick();
  std::vector<std::string> expected;
  for (auto [address, word] : std::vector<std::pair<int, int>>{
           {0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x80}, {0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x40}}) {
    char a[3][16];
    std::snprintf(a[0], 16, "0a 15 %02x", address & 0xFF);
    std::snprintf(a[1], 16, "0a 16 %02x", address >> 8);
    std::snprintf(a[2], 16, "45 %02x 00", word);
    for (const char* s : std::initializer_list<const char*>{a[0], a[1], "0a 17 00", a[2], "0a 12 04", "0a 12 84"})
      expected.push_back(s);
  }
  for (int i = 0; i < 10; ++i) expected.push_back("1c");
  EXPECT_TRUE(Contains(Trace(), expected)) << vp->TraceText();
  EXPECT_TRUE(std::all_of(chip->protectedSectors.begin(), chip->protectedSectors.end(), [](bool p) { return p; }));

  vp->ClearTrace();
  // OpAbort is cleared first, so its 1 below comes from the refusal itself.
  OpAbort = 0;
  w->UnProtectClick();
  EXPECT_EQ(dialogs.LastText(), "这个器件只能加保护，不能解保护！");
  EXPECT_EQ(OpAbort, 1);
  // The refusal is a dialog only, with no command sent.
  EXPECT_TRUE(Trace().empty());
}

TEST_F(P29f640Test, WithoutPrtProtectAndUnprotectAreRefusedAndStopRun) {
  StartOn("P29F640 8 mem=4 vcc=5000 msk=6");
  InsertChip(0x01, 0xD5);
  w->ProtectClick();
  // Without prt=, both protect and unprotect set OpAbort and send nothing.
  EXPECT_EQ(Msg(), "prt=0 is no protect mode of this device!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(Trace().empty());
  w->CheckBox6->setChecked(true);
  w->CheckBox2->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(Msg(), "prt=0 is no protect mode of this device!");
  // In Run the refusal stops the items after it, so no "41 80" read of Blank follows.
  EXPECT_EQ(Count(Trace(), "41 80"), 0);  // Blank did not run
}

// --- protection register --------------------------------------------------------------------

TEST_F(P29f640Test, TheProtectionRegisterRoundTripsAndLocksOnlyWhenConfirmed) {
  StartOn(k29LV160);
  auto chip = InsertChip(0x01, 0x22C4);
  w->R1->setText("1234");
  w->R2->setText("abcd");
  w->R3->setText("0f0f");
  w->R4->setText("8001");
  w->Button6Click();
  EXPECT_EQ(Msg(), "OK!");
  // u1 0x5555, u2 0x2AAA (AddressType 0), then the word at 0x85.
  EXPECT_TRUE(Contains(Trace(), {"0a 15 55", "0a 16 55", "0a 17 00", "45 aa 00", "0a 12 04", "0a 12 84",
                                 "0a 15 aa", "0a 16 2a", "0a 17 00", "45 55 00", "0a 12 04", "0a 12 84",
                                 "0a 15 55", "0a 16 55", "0a 17 00", "45 c0 00", "0a 12 04", "0a 12 84",
                                 "0a 15 85", "0a 16 00", "0a 17 00", "45 34 12"}));
  // R1 to R4 land in register words 5 to 8.
  EXPECT_EQ(chip->protectionRegister[5], 0x1234u);
  EXPECT_EQ(chip->protectionRegister[8], 0x8001u);
  EXPECT_FALSE(chip->ProtectionRegisterLocked());

  w->Button4Click();
  // The read shows each word low byte first; the last eight bytes are R1 to R4 as 34,12 cd,ab
  // 0f,0f 01,80.
  EXPECT_EQ(Msg(), "ff,ff,31,12,32,12,33,12,34,12,34,12,cd,ab,0f,0f,01,80,");

  // Lock asked and refused: nothing is written.
  w->LockStatus->setChecked(true);
  vp->ClearTrace();
  // With LockStatus ticked, Button6 asks first, and a No writes nothing.
  dialogs.answers.push_back(platform::mrNo);
  w->Button6Click();
  EXPECT_TRUE(Trace().empty());
  EXPECT_FALSE(chip->ProtectionRegisterLocked());
  // Confirmed: the words, then the lock.
  w->R1->setText("0000");
  // The unanswered question this time lets the words and then the lock go out.
  w->Button6Click();
  EXPECT_TRUE(chip->ProtectionRegisterLocked());
  EXPECT_EQ(chip->protectionRegister[5], 0x0000u);
  EXPECT_NE(dialogs.LastText().find("Lock the protection register?"), std::string::npos);
}

TEST_F(P29f640Test, On8BitRowsTheRegisterTakesEightBytes) {
  StartOn("P29F640 9 mem=5 vcc=5000 msk=8");
  auto chip = InsertChip(0x01, 0xAD);
  w->R1->setText("2211");
  w->R4->setText("8877");
  // On 8-bit rows each R field gives two bytes, low first: "2211" puts 0x11 at 5 and 0x22 at 6,
  // and "8877" puts 0x77 at 11 and 0x88 at 12.
  w->Button6Click();
  // AddressType 3: the unlock addresses 0x555 and 0x2AA.
  EXPECT_TRUE(Contains(Trace(), {"0a 15 55", "0a 16 05", "0a 17 00", "45 aa 00"}));
  EXPECT_EQ(chip->protectionRegister[5], 0x11u);
  EXPECT_EQ(chip->protectionRegister[6], 0x22u);
  EXPECT_EQ(chip->protectionRegister[11], 0x77u);
  EXPECT_EQ(chip->protectionRegister[12], 0x88u);
}

// --- data operations ------------------------------------------------------------------------

TEST_F(P29f640Test, VerifyStopsComparingAtTheRequestedEnd) {
  StartOn(k29F080);
  auto chip = InsertChip(0x01, 0xD5);
  for (int i = 0; i < 0x100; ++i) chip->cells[static_cast<std::size_t>(i)] = DataBuffer[i] = static_cast<unsigned char>(i);
  chip->cells[0x100] = 0x00;
  DataBuffer[0x100] = 0x55;  // past the end: not compared
  // The end is inclusive: "ff" compares bytes 0 to 0xff, while "100" also takes in 0x100, where
  // file and chip differ.
  w->Edit3->setText("ff");
  w->VerifyClick();
  EXPECT_EQ(Msg(), "OK");
  EXPECT_EQ(OpAbort, 0);
  w->Edit3->setText("100");
  w->VerifyClick();
  // The position is six hex digits, followed by the file's byte and then the chip's.
  EXPECT_EQ(Msg(), "000100:Error of (file=55,device=00)");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(P29f640Test, ReadStoresTheRequestedSpanAndRefusesOneBeyondTheBuffer) {
  StartOn(k29F080);
  auto chip = InsertChip(0x01, 0xD5);
  for (std::size_t i = 0; i < chip->cells.size(); ++i) chip->cells[i] = static_cast<unsigned char>(i * 3);
  std::memset(DataBuffer, 0xEE, 0x5000);
  w->Edit1->setText("1000");
  w->Edit2->setText("2000");
  // Edit2 to Edit3 is the chip span 0x2000 to 0x2fff, and its 0x1000 bytes go to the buffer from
  // 0x1000 on.
  w->Edit3->setText("2fff");
  w->ReadClick();
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_TRUE(Contains(Trace(), {"0a 15 00", "0a 16 20", "0a 17 00", "0a 12 81", "0a 12 03", "0a 12 02", "41 80"}));
  EXPECT_EQ(DataBuffer[0x1000], chip->cells[0x2000]);
  EXPECT_EQ(DataBuffer[0x1FFF], chip->cells[0x2FFF]);
  EXPECT_EQ(DataBuffer[0x2000], 0xEE);  // the rest of the block stays as it was
  EXPECT_EQ(DataBuffer[0x0FFF], 0xEE);

  // A buffer start of 0x7ff000 with 0x100000 bytes runs past the buffer, so Read refuses before
  // any "41 80".
  w->Edit1->setText("7ff000");
  w->Edit2->setText("0");
  w->Edit3->setText("fffff");
  vp->ClearTrace();
  w->ReadClick();
  EXPECT_NE(Msg().find("outside the data buffer"), std::string::npos);
  EXPECT_EQ(Count(Trace(), "41 80"), 0);
}

TEST_F(P29f640Test, A16BitRowLoadsTheWordAddressOfDeviceStart) {
  StartOn(k29LV160);
  auto chip = InsertChip(0x01, 0x22C4);
  for (std::size_t i = 0; i < chip->cells.size(); ++i) chip->cells[i] = static_cast<unsigned char>(i ^ (i >> 8));
  w->Edit1->setText("0");
  w->Edit2->setText("24000");
  w->Edit3->setText("25fff");
  w->ReadClick();
  // On a 16-bit row, chip byte 0x24000 is word 0x12000, loaded as 00, 20, 01.
  EXPECT_TRUE(Contains(Trace(), {"0a 15 00", "0a 16 20", "0a 17 01"}));  // word 0x12000
  EXPECT_EQ(DataBuffer[0], chip->cells[0x24000]);
  EXPECT_EQ(DataBuffer[0x1FFF], chip->cells[0x25FFF]);
  // An odd start would split a word.
  w->Edit2->setText("24001");
  w->ReadClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(Msg().find("odd"), std::string::npos);
}

TEST_F(P29f640Test, BlankReportsThePositionFromDeviceStart) {
  StartOn(k29F080);
  auto chip = InsertChip(0x01, 0xD5);
  chip->cells[0x3456] = 0x7E;
  w->Edit2->setText("3000");
  w->BlankClick();
  // The bad byte at 0x3456 is reported as 000456, its offset from the device start 0x3000.
  EXPECT_EQ(Msg(), "000456:Error=7e");
  EXPECT_EQ(OpAbort, 1);
}

// --- round trips -----------------------------------------------------------------------------

class P29f640RoundTrip : public P29f640Test, public ::testing::WithParamInterface<const char*> {};

// Erase, Blank, Program, Verify through Run, then Read into a cleared buffer.
TEST_P(P29f640RoundTrip, ProgramVerifyReadThroughTheHandlers) {
  new TMainForm;
  settings.detectPins = true;
  vp->keepCommands = false;
  vp->keepTransfers = false;
  StartOn(GetParam());
  // An ID with a zero second byte is a 16-bit part whose device is bytes 2 and 3, so c4,22 gives
  // 0x22C4; otherwise the device is byte 1, such as 0xD5.
  auto chip = InsertChip(ExpectedIdBytes[0], ExpectedIdBytes[1] == 0 ? ExpectedIdBytes[2] | (ExpectedIdBytes[3] << 8)
                                                                       : ExpectedIdBytes[1]);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  const std::size_t size = static_cast<std::size_t>(w->Chip.LastAddress) + 1;
  std::mt19937 random(7);
  std::vector<unsigned char> image(size);
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  for (QCheckBox* box : {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(Msg(), "Achieved");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  std::memset(DataBuffer, 0xFF, size);
  w->ReadClick();
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
  // Flipping one bit in the middle must make Verify fail.
  chip->cells[size / 2] ^= 0x01;
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);
}

// One 8-bit row and two 16-bit rows, the last of them without a contact mask.
INSTANTIATE_TEST_SUITE_P(Rows, P29f640RoundTrip,
                         ::testing::Values("P29F640 8 #01,d5,00,00 mem=4 vcc=5000 dly=2 prt=2 msk=6",
                                           "P29F640 2 #01,00,c4,22 mem=5 vcc=3300 dly=3 prt=1 msk=7",
                                           "P29F640 6 #01,00,c4,22 mem=5 vcc=3300 dly=3 prt=1 msk=7"));

// The chips BURNIX_SOCKET names are wired as the window's rows.
TEST_F(P29f640Test, SocketChipsMatchTheirRows) {
  for (auto [name, params] : std::vector<std::pair<const char*, const char*>>{
           {"29lv160-tsop48", "P29F640 2 #01,00,c4,22 mem=5 vcc=3300"},
           {"29lv160-sop44", "P29F640 6 #01,00,c4,22 mem=5 vcc=3300"},
           {"29f080-tsop40", "P29F640 8 #01,d5,00,00 mem=4 vcc=5000"}}) {
    // Each pass empties the socket before the next chip is inserted.
    vp->ClearSocket();
    settings.detectPins = true;
    StartOn(params);
    ASSERT_TRUE(sim::InsertSocketChip(*vp, name)) << name;
    w->BlankClick();
    EXPECT_EQ(Msg(), "OK") << name;
    EXPECT_TRUE(dialogs.shown.empty()) << name << ": " << dialogs.LastText();
  }
}

// Every entry of the shipped lists starts the window on its row.
TEST_F(P29f640Test, EveryShippedEntryStarts) { EXPECT_GT(StartEveryShippedEntry("P29F640", "EEP"), 20); }

}  // namespace
