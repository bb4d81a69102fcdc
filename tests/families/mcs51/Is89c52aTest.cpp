// TIS89c52ax on the virtual programmer: the command bytes latched by P2.6,
// the guard's signature and the programming voltage it chooses, the refused
// signature that ends Run, lock bits programmed only after the guard, and a
// round trip with erase.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/mcs51/Is89c52a.h"
#include "families/mcs51/Mcs51WindowSupport.h"

namespace {

class IS89c52aTest : public test::Mcs51WindowTest {
 protected:
  // The base SetUp runs first so the virtual programmer and the shared globals exist before the
  // window is built.
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TIS89c52ax>();
  }
  // The window is destroyed before the base TearDown, so it goes while the programmer it talks to
  // is still there.
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  // Places an IS89C5x model of 0x2000 bytes behind a socket with every leg touching. `twelveVolt`
  // picks the spec's voltage variant, and `second` overwrites signature byte 1. With 0x51, for
  // example, the window refuses the chip (see ARefusedSignatureIsAPlainRefusalThatEndsRun).
  std::shared_ptr<sim::Is89c52Chip> InsertIs89(bool twelveVolt = true, std::uint8_t second = 0x52) {
    auto spec = sim::Is89c5xaSpec(0x2000, twelveVolt);
    spec.signature[1] = second;
    auto chip = std::make_shared<sim::Is89c52Chip>(spec);
    vp->Insert(chip);
    socket = std::make_shared<sim::ContactSocket>();
    // Uses the same all-legs mask as the fixture's own Insert default, so no contact check can
    // fail on a loose leg.
    socket->Place(0xFFFFFFFFFFull);
    vp->Insert(socket);
    return chip;
  }
  // The stream that opens programming mode; SignatureCommandStream expects it, unchanged, at the
  // start of the trace.
  static std::vector<std::string> ProgramMode() {
    return {"0e 15 00 00", "1b",    "0e 19 0f 00", "0e 1a 12 00", "0e 1a 13 00", "0e 17 13 00", "0e 14 00 00",
            "08 09",       "09 1d", "08 1e",       "08 1f",       "08 10",       "08 11",       "1b",
            "08 1b",       "08 1e", "09 1c",       "0e 15 28 00", "1b",          "08 28"};
  }
  // The stream that latches one command byte and then sets up the read; `command` is the byte's
  // text, such as "90" for the signature.
  static std::vector<std::string> ReadCommand(const char* command) {
    return {"08 1c", std::string("21 ") + command, "09 1b", "08 1b", "09 1c", "0e 19 07 00",
            "10 00", "09 15", "09 16", "09 17", "09 18", "09 19"};
  }
  std::unique_ptr<TIS89c52ax> w;
};

TEST_F(IS89c52aTest, RegisteredUnderItsKeyWithItsRows) {
  ASSERT_TRUE(FamilyWindowBuilt("IS89C52"));
  TFamilyForm* form = FamilyWindowFor("IS89C52");
  ASSERT_NE(dynamic_cast<TIS89c52ax*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 5);
  EXPECT_EQ(form->DeviceRowName(2), "IS89C52A");
  EXPECT_EQ(form->DeviceRowName(4), "IS89LV52A 3.3v");
  DestroyFamilyWindows();
  EXPECT_EQ(w->windowTitle().toStdString(), "IS89c52ax");
  EXPECT_EQ(w->Signate->text().toStdString(), "ID");
  EXPECT_EQ(w->Speed->currentText().toStdString(), "Quick");
}

// The cases run StartSession on the same window in turn, so each load count depends on the design
// the previous case left. Case 2 loads nothing because case 1 left the 40-pin design. Case 3 loads
// only the adapter's design. Case 4 starts from that design and loads two. Case 1's count is not
// checked because the starting state is not known.
TEST_F(IS89c52aTest, StartLoadsThe40PinDesignFirstAndSetsTheRowsSupply) {
  struct Case {
    const char* params;
    const char* title;
    const char* last;
    int vcc;
    int loads;  // designs sent to the programmer (one it holds already is not sent again); -1: not counted
  } cases[] = {{"IS89C52 2", "ISSI: IS89C52A", "BLib2/p51dip40.bit", 5000, -1},
               {"IS89C52 4", "ISSI: IS89LV52A 3.3V", "BLib2/p51dip40.bit", 3300, 0},
               {"IS89C52 2", "ISSI: IS89C52A*P44", "BLib2/p51plcc44.bit", 5000, 1},
               // From the adapter's design: the 40-pin design first, then the adapter's again.
               {"IS89C52 2", "ISSI: IS89C52A*P44", "BLib2/p51plcc44.bit", 5000, 2}};
  for (const Case& c : cases) {
    // Takes a snapshot of the load counter so that only this case's loads are compared.
    const int loads = vp->loads;
    Choose(c.params, c.title);
    w->StartSession();
    // Sends what the start queued, so the supply and design state below reflect it.
    UsbFlush();
    if (c.loads >= 0) {
      EXPECT_EQ(vp->loads - loads, c.loads) << c.title;
    }
    EXPECT_EQ(LastBitstreamPath, appDir + c.last) << c.title;
    EXPECT_EQ(vp->VccMv(), c.vcc) << c.title;
    EXPECT_EQ(vp->VppMv(), 0) << c.title;
    EXPECT_EQ(w->Msg->text().toStdString(), "OK ");
  }
  // Edit7 is read after the last case, so it shows the name of row 2 chosen there.
  EXPECT_EQ(w->Edit7->text().toStdString(), "IS89C52A");
}

TEST_F(IS89c52aTest, SignatureCommandStream) {
  InsertIs89();
  Start(*w, "IS89C52 2");
  w->SignateClick();
  const auto expected = Join({ProgramMode(), ReadCommand("90"), {"20", "0e 15 00 00", "1b"}});
  EXPECT_EQ(Trace(), expected) << vp->TraceText();
  EXPECT_EQ(w->Msg->text().toStdString(), "ID = d5,52,aa");
  // Choose zeroed ExpectedIdBytes because these params have no '#', so the 0xAA here was stored by
  // the signature step itself.
  EXPECT_EQ(ExpectedIdBytes[2], 0xAA);
}

TEST_F(IS89c52aTest, TheThirdSignatureByteChoosesTheProgrammingVoltage) {
  struct Case {
    bool twelveVolt;
    int vpp;
  } cases[] = {{true, 12000}, {false, 0}};
  for (const Case& c : cases) {
    // Removes the previous case's chip so that the new one is the only part answering.
    vp->ClearSocket();
    auto chip = InsertIs89(c.twelveVolt);
    Start(*w, c.twelveVolt ? "IS89C52 2" : "IS89C52 4");
    w->BlankClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "Blank OK");
    EXPECT_EQ(vp->VppMv(), c.vpp);
    // Programmed at the level chosen: the chip takes the bytes.
    FileWin->SetLastAddress(0xFF);
    Pattern(0x100);
    w->WriteClick();
    EXPECT_TRUE(CellsMatchBuffer(*chip, 0x100)) << c.twelveVolt;
    // `refused` counts bytes the model rejected; zero means the level the window chose was one the
    // chip accepts.
    EXPECT_EQ(chip->refused, 0);
  }
}

// The two speeds differ only in how many "19" waits follow the strobe: 3 for Quick and 5 for Slow.
TEST_F(IS89c52aTest, ProgramByteLatchesItsCommandAndFollowsTheSpeed) {
  struct Case {
    const char* speed;
    int waits;
  } cases[] = {{"Quick", 3}, {"Slow", 5}};
  for (const Case& c : cases) {
    vp->ClearSocket();
    InsertIs89();
    Start(*w, "IS89C52 2");
    w->Speed->setCurrentText(c.speed);
    // A last address of 0 limits the write to the single byte 0x5A at address 0.
    FileWin->SetLastAddress(0);
    DataBuffer[0] = 0x5A;
    w->WriteClick();
    const auto all = Trace();
    std::vector<std::string> byte = {"08 1c", "21 40", "09 1b", "08 1b", "21 5a", "09 1e"};
    byte.insert(byte.end(), static_cast<std::size_t>(c.waits), "19");
    byte.insert(byte.end(), {"08 1e", "10 01"});
    // std::search needs the byte step as one unbroken run, but it may sit anywhere in the trace.
    EXPECT_NE(std::search(all.begin(), all.end(), byte.begin(), byte.end()), all.end()) << c.speed;
  }
}

TEST_F(IS89c52aTest, EraseCommandStreamAndEffect) {
  auto chip = InsertIs89();
  // Zeroed cells and set lock bits make both effects of the erase visible afterwards.
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  chip->locks = 3;
  Start(*w, "IS89C52 2");
  w->EraseClick();
  const auto all = Trace();
  const std::vector<std::string> erase = {"08 1c", "21 20", "09 1b", "08 1b", "0e 14 1f 00", "21 d0", "09 1e", "1c",
                                          "1c",    "1c",    "08 1e", "1a",    "0e 14 00 00", "21 a0", "09 1b", "08 1b",
                                          "09 1c", "0e 19 07 00"};
  EXPECT_NE(std::search(all.begin(), all.end(), erase.begin(), erase.end()), all.end()) << vp->TraceText();
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x1fff], 0xFF);
  EXPECT_EQ(chip->locks, 0);
  // "90" comes first, as in the signature stream, then "20" and "a0", matching the "21 20" and "21
  // a0" entries of the erase run.
  EXPECT_EQ(chip->commands, (std::vector<std::uint8_t>{0x90, 0x20, 0xA0}));
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

// The start leaves Vpp at 0, so the lock step must raise the voltage itself after the signature
// check. Three ticked boxes give locks 7 and one command each: 60, 70 and 80.
TEST_F(IS89c52aTest, SecurityRightAfterTheStartProgramsAtTheGuardsVoltage) {
  auto chip = InsertIs89();
  Start(*w, "IS89C52 2");
  ASSERT_EQ(vp->VppMv(), 0);
  for (QCheckBox* box : {w->LB1, w->LB2, w->LB3}) box->setChecked(true);
  w->SecrityClick();
  EXPECT_EQ(chip->refused, 0);
  EXPECT_EQ(chip->locks, 7);
  EXPECT_EQ(chip->commands, (std::vector<std::uint8_t>{0x90, 0x60, 0x70, 0x80}));
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(IS89c52aTest, OnlyTheTickedLockBitsAreProgrammed) {
  auto chip = InsertIs89();
  Start(*w, "IS89C52 2");
  w->LB2->setChecked(true);
  w->SecrityClick();
  // Only LB2 is ticked, so only the value 2 is set and no other lock bit is.
  EXPECT_EQ(chip->locks, 2);
}

TEST_F(IS89c52aTest, ARefusedSignatureIsAPlainRefusalThatEndsRun) {
  // A second signature byte of 0x51 instead of 0x52 makes every guarded operation refuse the chip.
  auto chip = InsertIs89(true, 0x51);
  Start(*w, "IS89C52 2");
  dialogs.Clear();
  w->EraseClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Type error!"});
  // The refusal sets OpAbort to 1 and shows the single "Type error!" dialog; the erase never
  // reaches the chip.
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->erases, 0);
  w->LB1->setChecked(true);
  w->SecrityClick();
  EXPECT_EQ(chip->locks, 0);
  // Run: the guard before the passes refuses; no step runs.
  dialogs.Clear();
  w->Button1Click();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Type error!"});
  EXPECT_EQ(chip->erases, 0);
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(IS89c52aTest, RoundTripWithEraseAndRun) {
  // MainForm, read below for Edit1's pass count, is this new form.
  new TMainForm;
  auto chip = InsertIs89();
  std::fill(chip->cells.begin(), chip->cells.end(), 0x12);
  Start(*w, "IS89C52 2", "ISSI: IS89C52A");
  Pattern(0x2000);
  vp->keepCommands = false;
  w->LB1->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(w->Msg->text().toStdString(), "Achieved!");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_EQ(chip->erases, 1);
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x2000));
  EXPECT_EQ(chip->locks, 1);
  // Zeroing the buffer before ReadRom makes the later match prove what was read back from the
  // chip.
  std::fill(DataBuffer, DataBuffer + 0x2000, 0);
  w->ReadRom();
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x2000));
  w->EraseClick();
  w->BlankClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Blank OK");
  // The erase also clears the lock bit that Run set.
  EXPECT_EQ(chip->locks, 0);
  EXPECT_EQ(vp->unknownCount, 0);
}

}  // namespace
