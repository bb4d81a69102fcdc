// TPhi875x on the virtual programmer: its start, the pulse train per byte,
// the signature read, the lock bits and the one-time 6-clock bit, and round
// trips on EPROM/OTP parts that take a byte only after its pulses.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/eprom/Phi87c58.h"

namespace {

class Phi87c58Test : public test::Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TPhi875x>();
  }
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  // Sets SelectedDeviceName and builds the entry label from the same name with a "PHILIPS: "
  // prefix, so the two always agree. The part defaults to 87C52.
  void StartOn(const std::string& params, const char* name = "87C52") {
    SelectedDeviceName = name;
    Start(*w, params, std::string("PHILIPS: ") + name);
  }
  // The power-up of the window's programming state.
  static std::vector<std::string> ProgramMode() {
    // Joins three fixed pieces in order: the supply and mode commands, the shared IdlePins() run,
    // then four pin commands. The signature and lock-bit streams below expect this sequence
    // verbatim.
    return Join({{"0e 1a 12 00", "0e 1a 13 00", "0e 15 00 00", "1b", "0e 15 28 00", "1b", "08 28", "0e 17 13 00"},
                 IdlePins(),
                 {"09 1b", "09 1c", "08 10", "08 11"}});
  }
  // The address write "10 00" followed by eight pin commands. The signature and lock-bit streams
  // expect this between their idle pins and their first data or level command.
  static std::vector<std::string> AddressZero() {
    return {"10 00", "09 15", "09 16", "09 17", "09 18", "09 19", "09 1a", "09 0e", "09 0f"};
  }
  // The commands of the first programmed byte: from its data command to the next address.
  std::vector<std::string> FirstByte() const {
    // Copies the trace and finds the first command that starts with "21 ", since rfind(..., 0) ==
    // 0 is a prefix test. It then finds the first "10 01" after that. The range is half-open, so
    // it ends just before the address of byte 1. If no "21 " exists, first is end() and the result
    // is empty.
    const auto all = Trace();
    auto first = std::find_if(all.begin(), all.end(), [](const std::string& s) { return s.rfind("21 ", 0) == 0; });
    auto next = std::find_if(first, all.end(), [](const std::string& s) { return s == "10 01"; });
    return {first, next};
  }
  std::unique_ptr<TPhi875x> w;
};

// Looks the family window up by its key and checks its concrete type, its 18 rows named "index:
// part" and its title. It then destroys the family windows the lookup built.
TEST_F(Phi87c58Test, RegisteredUnderItsKeyWithItsRows) {
  ASSERT_TRUE(FamilyWindowBuilt("PHI8758"));
  TFamilyForm* form = FamilyWindowFor("PHI8758");
  ASSERT_NE(dynamic_cast<TPhi875x*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 18);
  EXPECT_EQ(form->DeviceRowName(4), "4: 87C52");
  EXPECT_EQ(form->DeviceRowName(17), "17: 97C58");
  EXPECT_EQ(form->windowTitle().toStdString(), "87c5x");
  DestroyFamilyWindows();
}

TEST_F(Phi87c58Test, StartSetsLevelsCaptionAndTheRowsControls) {
  struct Case {
    const char* params;
    int vcc;
    const char* caption;
    bool noExtCode, sixClock;
  } cases[] = {{"PHI8758 4 #15,97,c0,00", 5000, "51 MPU 0 to 1fff", true, false},
               {"PHI8758 15 vcc=4500", 4500, "51 MPU 0 to 1fff", false, false},
               {"PHI8758 6 clk=6", 5000, "51 MPU 0 to 7fff", true, true}};
  // Each case reuses the same window. It picks the entry and starts the session directly, then
  // flushes, so the levels and controls read below belong to that case alone.
  for (const Case& c : cases) {
    SelectedDeviceName = "87C52";
    Choose(c.params, "PHILIPS: 87C52");
    w->StartSession();
    UsbFlush();
    EXPECT_EQ(w->windowTitle().toStdString(), c.caption) << c.params;
    EXPECT_EQ(w->Edit7->text().toStdString(), "87C52") << c.params;
    EXPECT_EQ(w->Msg->text().toStdString(), "OK ") << c.params;
    EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/vela3100.bit");
    EXPECT_EQ(vp->VppMv(), 12500) << c.params;
    // Only the "vcc=4500" case changes Vcc. Rows 4 and 6 keep 5000 mV, while Vpp stays at 12500 mV
    // in all three cases.
    EXPECT_EQ(vp->VccMv(), c.vcc) << c.params;
    EXPECT_EQ(vp->GndPin(), 20) << c.params;
    EXPECT_EQ(vp->VccPin(), 0) << c.params;
    // CheckBox7 is enabled on rows 4 and 6 but not on row 15. The radio group and CheckBox8 appear
    // only with "clk=6", which also widens the caption's range from 1fff to 7fff.
    EXPECT_EQ(w->CheckBox7->isEnabled(), c.noExtCode) << c.params;
    EXPECT_EQ(!w->RadioGroup1->isHidden(), c.sixClock) << c.params;
    EXPECT_EQ(w->CheckBox8->isEnabled(), c.sixClock) << c.params;
    EXPECT_FALSE(w->Erase->isVisibleTo(w.get()));
  }
}

TEST_F(Phi87c58Test, AnEntryWithAnUnusableSupplyIsRefused) {
  // A 9000 mV supply is refused at start: no row stays current (-1), and the message names the
  // "vcc=" key.
  Choose("PHI8758 4 vcc=9000", "PHILIPS: 87C52");
  w->StartSession();
  EXPECT_EQ(w->CurrentRow(), -1);
  EXPECT_NE(w->Msg->text().toStdString().find("vcc="), std::string::npos);
}

TEST_F(Phi87c58Test, SignatureStreamReadsThirtyThirtyOneAndSixty) {
  // A part of 2000h bytes with signature 15,97,C0 that takes a byte only after 5 pulses.
  auto chip = Insert(sim::Eprom87c5xSpec(0x2000, {0x15, 0x97, 0xC0}, 5));
  StartOn("PHI8758 4 #15,97,c0,00");
  w->IDClick();
  // After program mode comes one extra command, then the idle pins again with a different pin set,
  // then address zero. A single "20" command carries the whole signature read, and the supply pins
  // are switched off at the end.
  const auto expected = Join({ProgramMode(),
                              {"0e 19 07 00"},
                              IdlePins(),
                              {"09 1b", "09 1c", "09 10", "09 11"},
                              AddressZero(),
                              {"20"},
                              SupplyPinsOff()});
  EXPECT_EQ(Trace(), expected) << vp->TraceText();
  // The three bytes come back as lower-case hex joined by commas, and ReadIdBytes holds them as
  // numbers too.
  EXPECT_EQ(w->Msg->text().toStdString(), "15,97,c0");
  EXPECT_EQ(ReadIdBytes[2], 0xC0);
}

TEST_F(Phi87c58Test, PulsesPerByteFollowTheRow) {
  struct Case {
    const char* params;
    int pulses;
  } cases[] = {{"PHI8758 4", 5}, {"PHI8758 15", 25}};
  for (const Case& c : cases) {
    // Empties the socket before each insert so every case starts on a fresh chip.
    vp->ClearSocket();
    auto chip = Insert(sim::Eprom87c5xSpec(0x2000, {0x15, 0x97, 0xC0}, c.pulses));
    StartOn(c.params);
    // The last address is 0 and only byte 0 is set. Even so, the checks below show that the whole
    // first block of 100h bytes receives its pulses.
    FileWin->SetLastAddress(0);
    DataBuffer[0] = 0x5A;
    w->WriteClick();
    std::vector<std::string> byte = {"21 5a"};
    // One data command, then one three-command group per pulse. Row 4 gives 1 + 5*3 = 16 commands,
    // and row 15 gives 1 + 25*3 = 76.
    for (int i = 0; i < c.pulses; ++i) byte.insert(byte.end(), {"09 1e", "19", "08 1e"});
    EXPECT_EQ(FirstByte(), byte) << c.params;
    EXPECT_EQ(chip->pulses[0], c.pulses) << c.params;
    EXPECT_EQ(chip->cells[0], 0x5A) << c.params;
    // The block is programmed whole, up to 0FFh, and no further.
    EXPECT_EQ(chip->pulses[0xFF], c.pulses) << c.params;
    EXPECT_EQ(chip->pulses[0x100], 0) << c.params;
    EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  }
}

TEST_F(Phi87c58Test, FivePulsesDoNotProgramAPartThatNeedsTwentyFive) {
  // A 1000h-byte 87C51 model that needs 25 pulses while row 2 sends 5. The cells keep FFh, so
  // Verify stops at address 0 and reports the file's byte against ff.
  auto chip = Insert(sim::Eprom87c5xSpec(0x1000, {0x15, 0x92, 0x92}, 25));
  StartOn("PHI8758 2", "87C51");
  FileWin->SetLastAddress(0xFF);
  Pattern(0x100);
  w->WriteClick();
  EXPECT_EQ(chip->cells[1], 0xFF);
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);
  char want[64];
  // The expected text is built from the buffer's own byte at 0, whatever Pattern put there.
  std::snprintf(want, sizeof want, "0000:Error at(File=%02x,Device=ff)", DataBuffer[0]);
  EXPECT_EQ(w->Msg->text().toStdString(), want);
}

TEST_F(Phi87c58Test, AnOtpPartCannotBeProgrammedTwiceToOtherData) {
  auto chip = Insert(sim::Eprom87c5xSpec(0x2000, {0x15, 0x97, 0xC0}, 5));
  StartOn("PHI8758 4 #15,97,c0,00");
  FileWin->SetLastAddress(0xFF);
  // The first pattern programs and verifies. The second pattern differs, and on this part the
  // cells already written cannot take it, so Verify aborts and the chip no longer matches the
  // buffer.
  Pattern(0x100, 1);
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  Pattern(0x100, 2);
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(w->Msg->text().toStdString().find("Error at(File="), std::string::npos);
  EXPECT_FALSE(CellsMatchBuffer(*chip, 0x100));
}

TEST_F(Phi87c58Test, BlankFailsWithItsOwnTextAndKeepsTheAddress) {
  auto chip = Insert(sim::Eprom87c5xSpec(0x2000, {0x15, 0x97, 0xC0}, 5));
  // A single 00 cell at 1234h. Blank stops there, shows its own text and leaves the address in
  // Edit6 as lower-case hex without a prefix.
  chip->cells[0x1234] = 0x00;
  StartOn("PHI8758 4 #15,97,c0,00");
  w->BlankClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "不空!");
  EXPECT_EQ(w->Edit6->text().toStdString(), "1234");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(Phi87c58Test, SignatureQuestionsAndRefusals) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 3> chipSignature;
    int answer;  // 0: no question
    const char* question;
    bool programs;
  } cases[] = {{"match", {0x15, 0x97, 0xC0}, 0, nullptr, true},
               {"FF, No", {0xFF, 0xFF, 0xFF}, platform::mrNo, "可能已经加了密，继续吗?", false},
               {"other, Yes", {0x15, 0x92, 0x92}, platform::mrYes, "Typr Error!\nContinue?", true},
               {"other, No", {0x15, 0x92, 0x92}, platform::mrNo, "Typr Error!\nContinue?", false}};
  for (const Case& c : cases) {
    vp->ClearSocket();
    auto chip = Insert(sim::Eprom87c5xSpec(0x2000, c.chipSignature, 5));
    StartOn("PHI8758 4 #15,97,c0,00");
    FileWin->SetLastAddress(0xF);
    dialogs.Clear();
    if (c.answer) dialogs.answers = {c.answer};
    // Resets OpAbort per case, so the check below sees only this case's outcome.
    OpAbort = 0;
    w->WriteClick();
    if (c.question)
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.question}) << c.name;
    else
      EXPECT_TRUE(dialogs.Texts().empty()) << c.name;
    EXPECT_EQ(chip->programmed > 0, c.programs) << c.name;
    EXPECT_EQ(OpAbort, 0) << c.name;  // a refusal is no failure
  }
}

TEST_F(Phi87c58Test, LockBitsFollowTheBoxesAndTheEntrysManufacturer) {
  struct Case {
    const char* name;
    const char* params;
    bool noWrite, noRead, noExt;
    int locks;
  } cases[] = {
      {"all three", "PHI8758 4 #15,97,c0,00", true, true, true, 7},
      {"no read only", "PHI8758 4 #15,97,c0,00", false, true, false, 2},
      {"no ID: no third bit", "PHI8758 4", true, true, true, 3},
      // The 97C5x rows disable "No ext code": ticked, it is still no choice.
      {"97C52, box disabled", "PHI8758 15 #15,97,c0,00", true, true, true, 3},
  };
  for (const Case& c : cases) {
    vp->ClearSocket();
    auto chip = Insert(sim::Eprom87c5xSpec(0x2000, {0x15, 0x97, 0xC0}, 5));
    StartOn(c.params);
    w->CheckBox5->setChecked(c.noWrite);
    w->CheckBox6->setChecked(c.noRead);
    w->CheckBox7->setChecked(c.noExt);
    w->SecrityClick();
    EXPECT_EQ(chip->locks, c.locks) << c.name;
    EXPECT_EQ(w->Msg->text().toStdString(), "OK") << c.name;
    EXPECT_EQ(vp->VccPin(), 0) << c.name;
    EXPECT_EQ(vp->VppPin(), 0) << c.name;
  }
}

TEST_F(Phi87c58Test, LockBitStream) {
  Insert(sim::Eprom87c5xSpec(0x2000, {0x15, 0x97, 0xC0}, 5));
  // Row 4 without a signature entry, and only the second box ticked.
  StartOn("PHI8758 4");
  w->CheckBox5->setChecked(false);
  w->CheckBox6->setChecked(true);
  w->SecrityClick();
  std::vector<std::string> pulses;
  // The lock bit takes 25 pulse groups, while row 4 programs each byte with 5.
  for (int i = 0; i < 25; ++i) pulses.insert(pulses.end(), {"09 1e", "19", "08 1e"});
  // A preamble comes before program mode, then a level command, idle pins, a setup run ending in
  // two pin commands, and address zero. One level command and the current check then precede the
  // 25 pulses.
  const auto expected = Join({{"0e 16 14 00", "09 14", "0e 15 28 00", "1b", "08 28", "08 09", "09 09"},
                              ProgramMode(),
                              {"0e 15 28 00", "1b", "08 28"},
                              IdlePins(),
                              {"21 ff", "08 1b", "08 1c", "09 10", "09 11", "08 0b", "08 0d"},
                              AddressZero(),
                              {"0e 14 1f 00"},
                              CurrentCheck(),
                              {"1b"},
                              pulses,
                              SupplyPinsOff()});
  EXPECT_EQ(Trace(), expected) << vp->TraceText();
}

TEST_F(Phi87c58Test, TheSixClockBitIsBurntOnlyWhereTheEntryOffersIt) {
  // An 8-bit model of 4000h bytes whose fifth argument gives it the six-clock bit. clockWrites
  // counts the writes to that bit.
  auto chip = Insert(sim::Eprom87c5xSpec(0x4000, {0x15, 0xBB, 0xC1}, 5, true));
  // A "6  Clock" choice left from an X2 entry ...
  StartOn("PHI8758 5 clk=6", "87C54X2");
  w->RadioGroup1->SetItemIndex(0);
  // ... is no choice on an entry without the bit: nothing is sent, not even by Run.
  StartOn("PHI8758 5", "87C54");
  w->ConfigClick();
  EXPECT_TRUE(Trace().empty()) << vp->TraceText();
  EXPECT_TRUE(w->Msg->text().isEmpty());
  w->Button3Click();
  EXPECT_TRUE(Trace().empty());
  // Run is called with its four step boxes cleared and CheckBox8 ticked. On the plain entry this
  // writes nothing to the clock bit.
  for (QCheckBox* box : {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(false);
  w->CheckBox8->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(chip->clockWrites, 0);
  EXPECT_FALSE(chip->sixClock);
  // On the X2 entry the user's choice burns it, and Read cfg shows it.
  StartOn("PHI8758 5 clk=6", "87C54X2");
  // Read cfg before any burn shows the raw byte ff as 12 clock.
  w->Button3Click();
  EXPECT_EQ(w->Msg->text().toStdString(), "12 Clock(ff)");
  // Index 1 leaves the bit unburnt. Index 0 then burns it with 5 writes, the same count as the
  // chip's pulses per byte, and Read cfg shows the byte ef as 6 clock.
  w->RadioGroup1->SetItemIndex(1);
  w->ConfigClick();
  EXPECT_FALSE(chip->sixClock);
  w->RadioGroup1->SetItemIndex(0);
  w->ConfigClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Config 6 Clock OK");
  EXPECT_EQ(chip->clockWrites, 5);
  EXPECT_TRUE(chip->sixClock);
  w->Button3Click();
  EXPECT_EQ(w->Msg->text().toStdString(), "6 Clock(ef)");
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(Phi87c58Test, ProgramsWholeBlocksUpToTheBufferWindowsEnd) {
  auto chip = Insert(sim::Eprom87c5xSpec(0x1000, {0x15, 0x92, 0x92}, 5));
  StartOn("PHI8758 2", "87C51");
  // The last address 1F0h lies in the block 100h to 1FFh, so programming runs to 1FFh and leaves
  // 200h untouched.
  FileWin->SetLastAddress(0x1f0);
  Pattern(0x1000);
  w->WriteClick();
  EXPECT_EQ(chip->lowestProgrammed, 0);
  EXPECT_EQ(chip->highestProgrammed, 0x1ff);
  EXPECT_EQ(chip->pulses[0x200], 0);
  // The progress bar's value is still FFFh, one below the part's size.
  EXPECT_EQ(w->RdBar->value(), 0xfff);
}

TEST_F(Phi87c58Test, RunBlankProgramVerifyConfigSecurityAndCounts) {
  new TMainForm;
  auto chip = Insert(sim::Eprom87c5xSpec(0x4000, {0x15, 0xBB, 0xC1}, 5, true));
  // An X2 entry with a signature, where index 0 selects 6 clock. Run burns the cells, the clock
  // bit and all three lock bits (7), and MainForm's counter shows 1.
  StartOn("PHI8758 5 clk=6 #15,bb,c1,00", "87C54X2");
  w->RadioGroup1->SetItemIndex(0);
  Pattern(0x4000);
  vp->keepCommands = false;
  w->Button1Click();
  EXPECT_EQ(w->Msg->text().toStdString(), "Achieved!");
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x4000));
  EXPECT_TRUE(chip->sixClock);
  EXPECT_EQ(chip->locks, 7);
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  // The same chip again: locked, it reads blank but takes nothing, and the
  // pass fails at Verify; nothing counted.
  w->Button1Click();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(w->Msg->text().toStdString().find("Error at(File="), std::string::npos);
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_EQ(vp->unknownCount, 0);
}

}  // namespace
