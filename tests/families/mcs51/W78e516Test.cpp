// TW78e516x on the virtual programmer: the caption sets, the configuration
// byte, pin 16 at the LDROM in every walk, the read and write levels, the
// mends (Program without the buffer window, No to the signature question),
// and round trips of the APROM, LDROM and configuration byte.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>
#include <sstream>

#include "app/MainForm.h"
#include "buffer/IntelHex.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/W78e516.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"
#include "sim/mcs51/W78Chip.h"

namespace {

class W78e516Test : public test::Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TW78e516x>();
  }
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  std::shared_ptr<sim::W78e516Chip> InsertW78(int aprom, bool ldrom) {
    auto chip = std::make_shared<sim::W78e516Chip>(aprom, ldrom);
    sim::Place(*vp, chip);
    return chip;
  }
  void StartOn(const std::string& params) { Start(*w, params, "WINBOND: W78E516B"); }
  // Whether the chip holds the buffer: APROM from 0, the LDROM after it.
  static bool ChipHoldsBuffer(const sim::W78e516Chip& chip, int aprom) {
    for (int a = 0; a < aprom; ++a)
      if (chip.cells[static_cast<std::size_t>(a)] != DataBuffer[a]) return false;
    for (int a = 0; a < sim::W78e516Chip::LdromSize; ++a)
      if (chip.ldrom[static_cast<std::size_t>(a)] != DataBuffer[aprom + a]) return false;
    return true;
  }
  std::string Text() const { return w->Msg->text().toStdString(); }
  std::unique_ptr<TW78e516x> w;
};

TEST_F(W78e516Test, RegisteredWithItsRowsAndForm) {
  ASSERT_TRUE(FamilyWindowBuilt("W78E516"));
  TFamilyForm* form = FamilyWindowFor("W78E516");
  ASSERT_NE(dynamic_cast<TW78e516x*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 9);
  EXPECT_EQ(form->FirstDeviceRow(), 0);
  EXPECT_EQ(form->DeviceRowName(0), "0: W78E51C (4K)");
  EXPECT_EQ(form->DeviceRowName(8), "8: W77E532 (128K");
  DestroyFamilyWindows();
  EXPECT_EQ(w->windowTitle().toStdString(), "for 516b,58b,le58");
  EXPECT_EQ(w->Secrity->text().toStdString(), "Config");
  EXPECT_EQ(w->CheckBox5->text().toStdString(), "Write Config");
  EXPECT_TRUE(w->CheckBox01->isChecked() && w->CheckBox02->isChecked() && w->CheckBox03->isChecked());
  EXPECT_FALSE(w->CheckBox04->isChecked() || w->CheckBox08->isChecked());
}

TEST_F(W78e516Test, CaptionSetsFollowCfgAndLabelsTheRanges) {
  struct Case {
    const char* params;
    const char* box4;
    const char* box8;
    const char* label1;
    const char* label2;
  } cases[] = {
      {"W78E516 5 cfg=0", "-", "Oscillator 1/2 gain", "APROM Addr:00000-0ffff", "LDROM Addr:10000-10fff"},
      {"W78E516 3 cfg=3", "12/6 clock", "<25MHZ", "APROM Addr:00000-07fff", "LDROM Addr:08000-08fff"},
      {"W78E516 8 cfg=7", "", "", "APROM Addr:00000-1ffff", "LDROM Addr:20000-20fff"},
      // Outside 0 to 9: set 0. A part without LDROM shows a range that ends below its start.
      {"W78E516 2 cfg=12", "-", "Oscillator 1/2 gain", "APROM Addr:00000-03fff", "LDROM Addr:04000-03fff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    StartOn(c.params);
    EXPECT_EQ(w->CheckBox04->text().toStdString(), c.box4);
    EXPECT_EQ(w->CheckBox08->text().toStdString(), c.box8);
    EXPECT_EQ(w->Label1->text().toStdString(), c.label1);
    EXPECT_EQ(w->Label2->text().toStdString(), c.label2);
  }
  // The ticks stay as the user left them while the captions change.
  w->CheckBox05->setChecked(true);
  StartOn("W78E516 5 cfg=1");
  EXPECT_EQ(w->CheckBox05->text().toStdString(), "H/W Reboot=P2.6,P2.7");
  EXPECT_TRUE(w->CheckBox05->isChecked());
}

TEST_F(W78e516Test, ConfigurationByteGoesToFfffhWithPin16High) {
  struct Case {
    std::array<bool, 8> ticks;
    std::uint8_t written;
  } cases[] = {{{true, true, true, false, false, false, false, false}, 0xF8},
               {{false, false, false, false, false, false, false, false}, 0xFF},
               {{false, true, false, true, false, false, false, true}, 0x75}};
  for (const Case& c : cases) {
    vp->ClearSocket();
    auto chip = InsertW78(0x10000, true);
    StartOn("W78E516 5");
    for (int i = 0; i < 8; ++i) w->ConfigBoxes[static_cast<std::size_t>(i)]->setChecked(c.ticks[static_cast<std::size_t>(i)]);
    w->SecrityClick();
    EXPECT_EQ(chip->config, c.written);
    EXPECT_EQ(chip->programmed, 1);
    EXPECT_EQ(Text(), "OK");
    // The code stays as it was: the byte is not the APROM's FFFFh.
    EXPECT_EQ(chip->cells[0xFFFF], 0xFF);
    const auto all = Trace();
    const std::vector<std::string> write = {"10 ff", "08 15", "08 16", "08 17", "08 18",
                                            "08 19", "08 1a", "08 1b", "08 1c", "09 11",
                                            "21 " + test::Byte(c.written), "09 0e", "1d", "08 0e"};
    // Program mode with pins 16, 14, 15 high, the address, then the byte and its pulse.
    const std::vector<std::string> mode = {"08 0a", "09 0b", "09 0c", "09 0d", "08 10", "08 0e", "08 0f"};
    EXPECT_NE(std::search(all.begin(), all.end(), mode.begin(), mode.end()), all.end()) << vp->TraceText();
    EXPECT_NE(std::search(all.begin(), all.end(), write.begin(), write.end()), all.end()) << vp->TraceText();
  }
}

TEST_F(W78e516Test, W78e58bWalksRaisePin16AtTheLdromAndBlaStopsTheBlankCheckBeforeIt) {
  auto chip = InsertW78(0x8000, true);
  for (int i = 0; i < 0x1000; ++i) chip->ldrom[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 3 + 1);
  chip->cells[0x10] = 0x5A;
  StartOn("W78E516 3");
  w->ReadRom();
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(DataBuffer[0x10], 0x5A);
  for (int i = 0; i < 0x1000; ++i) ASSERT_EQ(DataBuffer[0x8000 + i], static_cast<std::uint8_t>(i * 3 + 1)) << i;
  // Reads at 3.3 V; pin 16 goes high once, right after the address of 8000h.
  const auto all = Trace();
  EXPECT_NE(std::find(all.begin(), all.end(), "0e 13 21 00"), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), "0e 13 32 00"), all.end());
  const std::vector<std::string> at8000 = {"10 00", "09 15", "09 16", "09 17", "09 18", "09 19",
                                           "09 1a", "09 1b", "08 1c", "09 11", "08 10"};
  EXPECT_NE(std::search(all.begin(), all.end(), at8000.begin(), at8000.end()), all.end()) << vp->TraceText();
  EXPECT_EQ(std::count(all.begin(), all.end(), "08 10"), 2);  // power-up and the LDROM

  chip->cells[0x10] = 0xFF;
  w->BlankClick();
  EXPECT_EQ(Text(), "No blank");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Edit6->text().toStdString(), "8000");
  Choose("W78E516 3 bla=1", "WINBOND: W78E58B");
  w->BlankClick();
  EXPECT_EQ(Text(), "Blank OK");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(w->Edit6->text().toStdString(), "8fff");
}

TEST_F(W78e516Test, VerifyShowsTheFailingAddressWithFiveDigitsAboveFfffh) {
  auto chip = InsertW78(0x10000, true);
  StartOn("W78E516 5");
  std::fill(DataBuffer, DataBuffer + 0x11000, 0xFF);
  chip->ldrom[5] = 0x12;
  w->VerifyClick();
  EXPECT_EQ(Text(), "10005:Bad! (File=ff,Device=12)");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(W78e516Test, ProgramWithoutTheBufferWindowRefusesAsVerifyDoes) {
  auto chip = InsertW78(0x1000, false);
  StartOn("W78E516 0");
  CloseBufferWindows();
  dialogs.Clear();
  OpAbort = 0;
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"必须打开文件才能执行操作！", "必须打开文件才能执行操作！"}));
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(W78e516Test, NoToTheSignatureQuestionEndsTheRunPassUncounted) {
  new TMainForm;
  auto chip = InsertW78(0x1000, false);
  struct Case {
    std::array<std::uint8_t, 2> id;
    const char* question;
  } cases[] = {{{0xFF, 0xFF}, "Protected or no devoice on socket!\nContinue?"}, {{0x12, 0x34}, "Type error!\nContinue?"}};
  for (const Case& c : cases) {
    chip->id = c.id;
    StartOn("W78E516 0 #da,96,00,00");
    // Program asks first in the pass (the blank check would ask its own question).
    w->CheckBox1->setChecked(false);
    w->CheckBox2->setChecked(false);
    Pattern(0x1000);
    dialogs.Clear();
    dialogs.answers = {platform::mrNo};
    w->Button1Click();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.question});
    EXPECT_EQ(chip->cells[1], 0xFF);
    EXPECT_EQ(MainForm->Edit1->text(), "0");
  }
  // The right signature asks nothing and Run counts the chip.
  chip->id = sim::kW78e516StandInId;
  dialogs.Clear();
  w->Button1Click();
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x1000));
}

TEST_F(W78e516Test, SignatureBytesComeFromTheirTwoModes) {
  auto chip = InsertW78(0x8000, true);
  StartOn("W78E516 3");
  w->IDClick();
  EXPECT_EQ(Text(), "da,96");
  EXPECT_EQ(ReadIdBytes[0], 0xDA);
  EXPECT_EQ(ReadIdBytes[1], 0x96);
  EXPECT_EQ(vp->VccPin(), 0);
}

// sdcc's programs as a user loads them: the APROM program from 0, the loader
// built at 0 and moved (objcopy) to the LDROM's place after a W78E58B's APROM.
TEST_F(W78e516Test, SdccLoaderMovedToTheW78e58bLdromLandsInTheLdrom) {
  auto chip = InsertW78(0x8000, true);
  StartOn("W78E516 3");
  std::fill(DataBuffer, DataBuffer + 0x9000, 0xFF);
  for (const char* name : {"w78e516_aprom.hex", "w78e58b_ldrom.hex"}) {
    std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty()) << name;
    ParseIntelHex(text.str().data(), text.str().size(), 0);
  }
  // Both programs begin with their reset vector's LJMP.
  ASSERT_EQ(DataBuffer[0x0000], 0x02);
  ASSERT_EQ(DataBuffer[0x8000], 0x02);
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->ldrom[0], 0x02);
  EXPECT_TRUE(ChipHoldsBuffer(*chip, 0x8000));
}

// Full round trips through Run (erase, blank, program, verify, configuration)
// and a Read: the LDROM behind the APROM, the W77E532's A16 on pin 17.
TEST_F(W78e516Test, RunRoundTripsApromLdromAndConfiguration) {
  new TMainForm;
  struct Case {
    const char* params;
    int aprom;
  } cases[] = {{"W78E516 5", 0x10000}, {"W78E516 8", 0x20000}, {"W78E516 3", 0x8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vp->ClearSocket();
    auto chip = InsertW78(c.aprom, true);
    // A chip with old contents: Run erases it first.
    chip->cells[3] = 0x00;
    chip->config = 0x00;
    StartOn(c.params);
    const int size = c.aprom + 0x1000;
    Pattern(size);
    vp->keepCommands = false;
    w->Button1Click();
    EXPECT_EQ(Text(), "OK");
    EXPECT_EQ(chip->erases, 1);
    EXPECT_TRUE(ChipHoldsBuffer(*chip, c.aprom));
    EXPECT_EQ(chip->config, 0xF8);
    std::fill(DataBuffer, DataBuffer + size, 0);
    w->ReadRom();
    EXPECT_TRUE(ChipHoldsBuffer(*chip, c.aprom));
    EXPECT_EQ(vp->unknownCount, 0);
  }
  EXPECT_EQ(MainForm->Edit1->text(), "3");
}

// The chip as its data sheet has it: a write needs 4.5 V, code needs the
// supply on EA, and a pulse of pin 14 shorter than the data sheet's leaves
// the cell.
TEST_F(W78e516Test, ModelWritesOnlyWithTheLevelsAndPulseItNeeds) {
  struct Case {
    const char* name;
    int vccMv;
    bool vppOnEa;
    bool fullPulse;
    bool written;
  } cases[] = {{"as the window does", 5000, true, true, true},
               {"at 3.3 V", 3300, true, true, false},
               {"without VPP on EA", 5000, false, true, false},
               {"short pulse", 5000, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vp->ClearSocket();
    auto chip = InsertW78(0x1000, false);
    StartOn("W78E516 0");
    Ep3->SetVcc(c.vccMv);
    w->EnterProgramMode();
    Ep3->SetBusMode(15);
    w->SetModePins(false, false, false, true);
    Ep3->PinLow(16);
    Ep3->PinHigh(15);
    w->SetAddress(0x123);
    Ep3->SelectVppPin(c.vppOnEa ? SocketVppPin : 0);
    UsbPut2(Mcs51Bits::DataOut, 0x3C);
    Ep3->PinLow(14);
    if (c.fullPulse) Ep3->Pause50us();
    Ep3->PinHigh(14);
    UsbFlush();
    EXPECT_EQ(chip->cells[0x123], c.written ? 0x3C : 0xFF);
  }
}

}  // namespace
