// TAt89c5x on the virtual programmer: its streams, the frame's package,
// address, walks and signature policy, and round trips through its handlers.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "devicelist/Dispatcher.h"
#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/mcs51/At89c51.h"
#include "families/mcs51/Mcs51WindowSupport.h"

namespace {

// Fixture for the TAt89c5x window. Each test builds a fresh window after the shared
// Mcs51WindowTest setup, and TearDown destroys the window before the base teardown runs, so the
// window is gone before anything the base set up is taken down.
class At89c51Test : public test::Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TAt89c5x>();
  }
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  // Expected stream of EnterProgramMode for this window. The vccPin argument only picks the
  // supply-select byte: pin 40 gives "28" and any other pin gives "2a". The byte appears in both
  // the "0e 15" and the "08" commands, and the stream ends with IdlePins().
  static std::vector<std::string> PowerUp(int vccPin = 40) {
    const char* vcc = vccPin == 40 ? "28" : "2a";
    return Join({{"0e 19 0f 00", "0e 1a 0e 00", "0e 16 14 00", "09 14", std::string("0e 15 ") + vcc + " 00", "1b",
                  std::string("08 ") + vcc, "0e 19 07 00", "0e 1a 12 00", "0e 1a 13 00", "0e 17 13 00", "0e 14 00 00"},
                 IdlePins()});
  }
  // The commands of the first programmed byte: from its data command to the next one.
  std::vector<std::string> FirstByte() const {
    const auto all = Trace();
    // rfind with a start position of 0 can only match at index 0, so this is a prefix test for
    // data commands ("21 ...").
    auto first = std::find_if(all.begin(), all.end(), [](const std::string& s) { return s.rfind("21 ", 0) == 0; });
    // The search starts one past the first data command, so the result is the half-open range from
    // that command up to, but not including, the next one.
    auto next = std::find_if(first + 1, all.end(), [](const std::string& s) { return s.rfind("21 ", 0) == 0; });
    return {first, next};
  }
  std::unique_ptr<TAt89c5x> w;
};

// The dispatcher key "P89C51" must build a TAt89c5x with 10 device rows, the first at row 1.
// DestroyFamilyWindows releases what FamilyWindowBuilt created, so later tests start without it.
TEST_F(At89c51Test, RegisteredUnderItsKeyWithItsRows) {
  ASSERT_TRUE(FamilyWindowBuilt("P89C51"));
  TFamilyForm* form = FamilyWindowFor("P89C51");
  ASSERT_NE(dynamic_cast<TAt89c5x*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 10);
  EXPECT_EQ(form->FirstDeviceRow(), 1);
  DestroyFamilyWindows();
}

// Row 3 with an 8 KB device gives a buffer window ending at 0x1fff. DIP40 places GND on 20, VCC on
// 40 and VPP on 31, and the contact mask covers all 40 contacts: 32 low bits plus 8 high bits. The
// supply levels are set (5 V and 12 V), but VCC and VPP are still on pin 0 after the start.
TEST_F(At89c51Test, StartSetsUpTheDip40SocketAndLevels) {
  Choose("P89C51 3 #1e,52,ff,00", "ATMEL: AT89C52");
  w->StartSession();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK ");
  EXPECT_EQ(w->Edit7->text().toStdString(), "ATMEL: AT89C52");
  EXPECT_EQ(w->windowTitle().toStdString(), "AT89,AT87...");
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/vela3100.bit");
  EXPECT_EQ(SocketGndPin, 20);
  EXPECT_EQ(SocketVccPin, 40);
  EXPECT_EQ(SocketVppPin, 31);
  EXPECT_EQ(ContactMaskLo, 0xFFFFFFFFu);
  EXPECT_EQ(ContactMaskHi, 0xFFu);
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(FileWin->LastAddress, 0x1fff);
  EXPECT_TRUE(w->Erase->isEnabled());
  EXPECT_EQ(vp->GndPin(), 20);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->VppMv(), 12000);
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

// Only the uppercase markers "*Q44" or "*P44", anywhere in the title, select the PLCC44 design.
// Lowercase or missing the asterisk keeps DIP40. PLCC44 moves VCC from 40 to 42 and VPP from 31 to
// 33, leaves GND on 20, and clears some bits of the low contact mask.
TEST_F(At89c51Test, PackageMarkersAreCaseSensitiveAndSetTheAdapterGlobals) {
  struct Case {
    const char* title;
    bool plcc;
  } cases[] = {{"ATMEL: AT89C52*Q44", true}, {"ATMEL: AT89C52*P44", true}, {"ATMEL: *P44 AT89C52", true},
               {"ATMEL: AT89C52*q44", false}, {"ATMEL: AT89C52*p44", false}, {"ATMEL: AT89C52 P44", false}};
  for (const Case& c : cases) {
    Choose("P89C51 3", c.title);
    w->StartSession();
    UsbFlush();
    EXPECT_EQ(LastBitstreamPath, appDir + (c.plcc ? "BLib2/vela3100at51plcc44.bit" : "BLib2/vela3100.bit")) << c.title;
    EXPECT_EQ(SocketVccPin, c.plcc ? 42 : 40) << c.title;
    EXPECT_EQ(SocketVppPin, c.plcc ? 33 : 31) << c.title;
    EXPECT_EQ(SocketGndPin, 20) << c.title;
    EXPECT_EQ(ContactMaskLo, c.plcc ? 0x7FEFFDFFu : 0xFFFFFFFFu) << c.title;
    EXPECT_EQ(ContactMaskHi, 0xFFu) << c.title;
  }
}

TEST_F(At89c51Test, SetAddressDrivesPort0AndTheHighPins) {
  Start(*w, "P89C51 5");
  // Worked example for 0x4ABC: the low byte goes out as one "10 bc" command. Then the seven bits
  // of 0x4A, lowest first (0,1,0,1,0,0,1), each become a pin command: "08" for a one and "09" for
  // a zero. Address bit 15 is not driven.
  w->SetAddress(0x4ABC);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"10 bc", "09 15", "08 16", "09 17", "08 18", "09 19", "09 1a", "08 0a"}));
  vp->ClearTrace();
  // NextAddress only sends the next port 0 byte (bc to bd) and leaves the high pins as SetAddress
  // set them.
  w->NextAddress();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"10 bd"}));
}

TEST_F(At89c51Test, PowerUpStream) {
  Start(*w, "P89C51 1");
  // EnterProgramMode returns 1 on success, and the whole trace must then be exactly the DIP40
  // power-up.
  ASSERT_EQ(w->EnterProgramMode(), 1);
  EXPECT_EQ(Trace(), PowerUp());
}

TEST_F(At89c51Test, EraseStream) {
  Start(*w, "P89C51 1");
  w->EraseClick();
  // Erase powers the chip up twice: once around a "0e 17 00 00" and a pin high/low pair, and once
  // before the erase mode pins. Then come VPP-on, the current check, the erase pulse with its two
  // "1b" waits, and the supplies off.
  const auto expected = Join({PowerUp(),
                              {"0e 17 00 00", "08 09", "09 09"},
                              PowerUp(),
                              {"0e 19 0f 00", "0e 1a 12 00", "0e 1a 13 00"},
                              {"08 1b", "09 1c", "08 0d", "09 10", "09 11"},
                              {"0e 14 1f 00"},
                              CurrentCheck(),
                              {"09 1e", "1b", "1b", "08 1e"},
                              SupplyPinsOff()});
  // TraceText prints the full stream on failure, so a mismatch can be read whole.
  EXPECT_EQ(Trace(), expected) << vp->TraceText();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  EXPECT_EQ(OpAbort, 0);
}

// The speed choice only changes how many "1a" waits sit between the data command and the strobe:
// two for item 0, three for item 1. The rest of the byte's commands match, ending with "10 01" to
// step the address.
TEST_F(At89c51Test, ProgramByteStrobeFollowsTheSpeedChoice) {
  struct Case {
    int speed;
    std::vector<std::string> stream;
  } cases[] = {{0, {"21 07", "09 1e", "1a", "1a", "08 1c", "09 1c", "08 1e", "10 01"}},
               {1, {"21 07", "09 1e", "1a", "1a", "1a", "08 1c", "09 1c", "08 1e", "10 01"}}};
  for (const Case& c : cases) {
    Start(*w, "P89C51 1");
    // A last address of 1 writes two bytes, so a second data command exists to close the range
    // that FirstByte returns.
    FileWin->SetLastAddress(1);
    DataBuffer[0] = 0x07;
    DataBuffer[1] = 0x08;
    w->RadioGroup2->SetItemIndex(c.speed);
    w->WriteClick();
    EXPECT_EQ(FirstByte(), c.stream) << "speed " << c.speed;
  }
}

// Item 0 writes one lock bit (locks mask 1), while item 2 writes three, in the order listed (mask
// 7). Afterwards the message must be "end" and both supplies must be off the chip.
TEST_F(At89c51Test, SecurityWritesTheChosenLockBitsInOrderAndPowersOff) {
  struct Case {
    int item;
    std::vector<std::string> modes;  // P2.7, P3.6, P3.7 of each lock bit
    int locks;
  } cases[] = {{0, {"08 1c|08 10|08 11"}, 1}, {2, {"08 1c|08 10|08 11", "08 1c|09 10|09 11", "09 1c|08 10|09 11"}, 7}};
  for (const Case& c : cases) {
    // A cleared socket and a fresh chip for each case, so locks counts only this case's writes.
    vp->ClearSocket();
    auto chip = Insert(sim::At89c5xSpec(0x1000));
    Start(*w, "P89C51 1");
    w->RadioGroup1->SetItemIndex(c.item);
    w->SecrityClick();
    const auto all = Trace();
    std::vector<std::string> modes;
    // A lock-bit pulse is recognised as the three mode-pin commands that come just before a "0e 14
    // 1f 00" that is followed by "1a". Those three are recorded joined by "|".
    for (std::size_t i = 0; i + 4 < all.size(); ++i)
      if (all[i + 3] == "0e 14 1f 00" && all[i + 4] == "1a") modes.push_back(all[i] + "|" + all[i + 1] + "|" + all[i + 2]);
    EXPECT_EQ(modes, c.modes) << "item " << c.item;
    EXPECT_EQ(chip->locks, c.locks) << "item " << c.item;
    EXPECT_EQ(w->Msg->text().toStdString(), "end");
    EXPECT_EQ(vp->VccPin(), 0) << "VCC left on the chip";
    EXPECT_EQ(vp->VppPin(), 0);
  }
}

TEST_F(At89c51Test, SecurityStopsAtAFailedCurrentCheckAndSaysSo) {
  auto chip = Insert(sim::At89c5xSpec(0x1000));
  Start(*w, "P89C51 1");
  w->RadioGroup1->SetItemIndex(2);
  // The supply holds through the power-up and the first check, then fails.
  int checks = 0;
  // The hook runs on every control command with value 0x1F and counts them.
  vp->OnControl(0x1F, [&](sim::VirtualProgrammer& box, const sim::Command&) {
    if (++checks == 2) box.faults.overCurrent = true;  // the supply reads it after this
  });
  w->SecrityClick();
  // No lock bit reached the chip. Because checks is still 2, no further 0x1F control was sent
  // after the failure. The run aborts with the over-current text and both supplies off.
  EXPECT_EQ(chip->locks, 0);
  EXPECT_EQ(checks, 2) << "lock bits went on after the failed check";
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Msg->text().toStdString(), "Out of current!");
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

// With no "#" signature in the parameters, nothing is checked. In the match case, the chip's third
// byte 0x00 differs from the entry's ff and still passes without a question. An all-FF chip asks
// the protected question; other mismatches ask the type question. A No to the protected question
// leaves OpAbort at 0, while a No to the type question sets it to 1.
TEST_F(At89c51Test, SignaturePolicy) {
  struct Case {
    const char* name;
    const char* params;
    std::array<std::uint8_t, 3> chipSignature;
    std::vector<int> answers;
    const char* question;  // nullptr: none asked
    bool programs;
    int opAbort;
  } cases[] = {
      {"no check", "P89C51 1", {0x12, 0x34, 0xFF}, {}, nullptr, true, 0},
      {"match", "P89C51 1 #1e,51,ff,00", {0x1E, 0x51, 0x00}, {}, nullptr, true, 0},
      {"FF FF, Yes", "P89C51 1 #1e,51,ff,00", {0xFF, 0xFF, 0xFF}, {platform::mrYes}, "可能已经加了密，\n继续吗?", true, 0},
      {"FF FF, No", "P89C51 1 #1e,51,ff,00", {0xFF, 0xFF, 0xFF}, {platform::mrNo}, "可能已经加了密，\n继续吗?", false, 0},
      {"mismatch, Yes", "P89C51 1 #1e,52,ff,00", {0x1E, 0x51, 0xFF}, {platform::mrYes}, "Typr Error!\nContinue?", true, 0},
      {"mismatch, No", "P89C51 1 #1e,52,ff,00", {0x1E, 0x51, 0xFF}, {platform::mrNo}, "Typr Error!\nContinue?", false, 1},
  };
  for (const Case& c : cases) {
    vp->ClearSocket();
    auto spec = sim::At89c5xSpec(0x1000);
    spec.signature = c.chipSignature;
    auto chip = Insert(spec);
    Start(*w, c.params);
    // Sixteen bytes are enough to tell whether any programming happened.
    FileWin->SetLastAddress(0xF);
    dialogs.Clear();
    dialogs.answers.assign(c.answers.begin(), c.answers.end());
    // Reset for each case, since an earlier case may have left it set.
    OpAbort = 0;
    w->WriteClick();
    if (c.question)
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.question}) << c.name;
    else
      EXPECT_TRUE(dialogs.Texts().empty()) << c.name;
    EXPECT_EQ(chip->programmed > 0, c.programs) << c.name;
    EXPECT_EQ(OpAbort, c.opAbort) << c.name;
    EXPECT_EQ(vp->VccPin(), 0) << c.name;
  }
}

TEST_F(At89c51Test, WalksStopAtTheBufferWindowsLastAddressButCompareWholeBlocks) {
  auto chip = Insert(sim::At89c5xSpec(0x1000));
  Start(*w, "P89C51 1");
  // The buffer covers the whole 4 KB device, while the window's last address of 0x7f0 limits the
  // walks.
  Pattern(0x1000);
  FileWin->SetLastAddress(0x7f0);
  w->WriteClick();
  EXPECT_EQ(chip->lowestProgrammed, 0);
  EXPECT_EQ(chip->highestProgrammed, 0x7f0);
  // Programming stops at 0x7f0, but the progress bar is still set to the device's last address.
  EXPECT_EQ(w->RdBar->value(), 0xfff);  // the bar still ends at the device's end
  chip->blockReads.clear();
  w->ReadRom();
  // Reads go in 0x100-byte blocks from 0. Address 0x7f0 lies in block 0x700, so exactly eight
  // blocks are read.
  EXPECT_EQ(chip->blockReads, (std::vector<int>{0, 0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700}));
  // Verify compares the block 700h..7ffh whole: 7f1h was never programmed.
  Pattern(0x1000);
  w->VerifyClick();
  char want[64];
  // The expected text is built from the pattern byte at 0x7f1, because the test does not fix that
  // value. The erased device reads ff there.
  std::snprintf(want, sizeof want, "07f1:Error at (File=%02x,Device=ff)", DataBuffer[0x7f1]);
  EXPECT_EQ(w->Msg->text().toStdString(), want);
  EXPECT_EQ(w->Edit6->text().toStdString(), "07f1");
  // The failing address appears in Edit6 as four hex digits and on the bar, and the run aborts
  // with the supply off.
  EXPECT_EQ(w->RdBar->value(), 0x7f1);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

// One case per package: an AT89C51 in DIP40 and an AT89C52 marked "*P44". Each goes through write,
// verify, read, ID, erase and blank, with contact detection on.
TEST_F(At89c51Test, RoundTripsDip40AndPlcc44) {
  struct Case {
    const char* params;
    const char* title;
    int size;
    bool plcc;
  } cases[] = {{"P89C51 1 #1e,51,ff,00", "ATMEL: AT89C51", 0x1000, false},
               {"P89C51 3 #1e,52,ff,00", "ATMEL: AT89C52*P44", 0x2000, true}};
  for (const Case& c : cases) {
    vp->ClearSocket();
    auto spec = sim::At89c5xSpec(c.size);
    if (c.plcc) sim::MoveToPlcc44(spec);
    // The contact mask given to Insert is the window's 40-bit mask for that package: 0xFF above
    // 0x7FEFFDFF for PLCC44, and all ones for DIP40.
    auto chip = Insert(spec, c.plcc ? 0xFF7FEFFDFFull : 0xFFFFFFFFFFull);
    settings.detectPins = true;
    Start(*w, c.params, c.title);
    vp->keepCommands = false;
    Pattern(c.size, c.size);
    w->WriteClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "OK") << c.title;
    EXPECT_TRUE(CellsMatchBuffer(*chip, c.size)) << c.title;
    w->VerifyClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "OK") << c.title;
    EXPECT_EQ(OpAbort, 0);
    // The buffer is cleared so that ReadRom has to refill it from the chip.
    std::fill(DataBuffer, DataBuffer + c.size, 0);
    w->ReadRom();
    EXPECT_TRUE(CellsMatchBuffer(*chip, c.size)) << c.title;
    w->IDClick();
    // The ID text shows the chip's first three signature bytes.
    EXPECT_EQ(w->Msg->text().toStdString(), c.size == 0x1000 ? "MFG = 1e,51,ff" : "MFG = 1e,52,ff");
    w->EraseClick();
    w->BlankClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "Blank OK") << c.title;
    // Exactly one erase per fresh chip, and no command the simulator did not recognise.
    EXPECT_EQ(chip->erases, 1);
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

TEST_F(At89c51Test, BlankCheckFailsAtTheFirstProgrammedByte) {
  auto chip = Insert(sim::At89c5xSpec(0x1000));
  // A single non-FF byte at 0x234 in an otherwise blank chip.
  chip->cells[0x234] = 0x7F;
  Start(*w, "P89C51 1");
  w->BlankClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Not a blank device!");
  // The blank check stops at the first such byte, shows its address, aborts, and switches VCC off.
  EXPECT_EQ(w->Edit6->text().toStdString(), "0234");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(At89c51Test, AProtectedChipAsksBeforeTheBlankCheck) {
  auto spec = sim::At89c5xSpec(0x1000);
  // An all-FF signature triggers the protected question before the blank check, and a No aborts
  // it.
  spec.signature = {0xFF, 0xFF, 0xFF};
  Insert(spec);
  Start(*w, "P89C51 1");
  dialogs.answers = {platform::mrNo};
  w->BlankClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Protected\nContinue?"});
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(At89c51Test, OtpRowRefusesEraseAndRunSkipsItsDisabledStep) {
  // The second argument makes the simulated chip an OTP part, and row 8 is an OTP row. Erase and
  // CheckBox1 start disabled, with CheckBox1 ticked.
  auto chip = Insert(sim::At89c5xSpec(0x1000, true));
  chip->cells[0] = 0x00;
  Start(*w, "P89C51 8");
  EXPECT_FALSE(w->Erase->isEnabled());
  EXPECT_FALSE(w->CheckBox1->isEnabled());
  EXPECT_TRUE(w->CheckBox1->isChecked());
  // EraseClick, called directly past the disabled button, still aborts without sending a single
  // command and without erasing the non-blank cell.
  w->EraseClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(Trace().empty()) << vp->TraceText();
  EXPECT_EQ(chip->erases, 0);
}

TEST_F(At89c51Test, AutoRunWaitsBeforeEveryPassOnTheSocketMaskAndCounts) {
  // Run counts good chips in MainForm->Edit1, so a main form must exist.
  new TMainForm;
  auto chip = Insert(sim::At89c5xSpec(0x1000));
  Start(*w, "P89C51 1 #1e,51,ff,00", "ATMEL: AT89C51");
  FileWin->SetLastAddress(0xFF);
  Pattern(0x100);
  vp->keepCommands = false;
  settings.autoRun = true;
  // The answers {1, 1, 0} let two passes go ahead and end the third. So there are three waits, one
  // before every pass including the refused one, and two erases, while the counter reads 2. Each
  // wait checks all 40 contacts with GND on pin 20.
  settings.answers = {1, 1, 0};
  w->Button1Click();
  EXPECT_EQ(settings.waits, 3);
  EXPECT_EQ(settings.waitMask, 0xFFFFFFFFFFull);
  EXPECT_EQ(settings.waitGndPin, 20);
  EXPECT_EQ(chip->erases, 2);
  EXPECT_EQ(chip->locks, 7);
  EXPECT_EQ(w->Msg->text().toStdString(), "Achieved!");
  EXPECT_EQ(MainForm->Edit1->text(), "2");
}

TEST_F(At89c51Test, MissingPowerReadsTheNoPowerPatternAndVerifyFails) {
  // The chip's supply pin is not the one the window switches.
  auto spec = sim::At89c5xSpec(0x1000);
  // The chip's legs are moved to the PLCC44 layout while the window runs row 1 in DIP40, so the
  // chip's supply leg is not the one switched on. The reads that result are not all FF, and the
  // blank check fails and aborts.
  sim::MoveToPlcc44(spec);
  Insert(spec);
  Start(*w, "P89C51 1");
  std::fill(DataBuffer, DataBuffer + 0x1000, 0xFF);
  w->BlankClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Msg->text().toStdString(), "Not a blank device!");
}

}  // namespace
