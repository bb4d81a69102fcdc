// TP16f87x, TP16f628x and TP16f7x1: their own words, erase and configuration
// tables, the supply fault in an erase, and round trips on a 16F877, a 16F628
// and a 16F74.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/pic/Pic16f7x.h"
#include "families/pic/Pic16f87x.h"
#include "families/pic/PicWindowSupport.h"
#include "families/pic/P16f628.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"

namespace {

class PicFlashMembersTest : public test::PicWindowTest {
 protected:
  // Fills the buffer's program image and data EEPROM image with a pattern.
  static void Image(int words, int eeBytes) {
    for (int i = 0; i < words; ++i) PutWord(i, (i * 131 + 7) & 0x3FFF);
    for (int k = 0; k < eeBytes; ++k) DataBuffer[0x4200 + k] = static_cast<unsigned char>(k * 3 + 1);
  }
  static void ExpectImageIn(const sim::Pic14Serial& chip, int words, int eeBytes) {
    for (int i = 0; i < words; ++i)
      ASSERT_EQ(chip.program[static_cast<std::size_t>(i)], (i * 131 + 7) & 0x3FFF) << "word " << i;
    for (int k = 0; k < eeBytes; ++k)
      ASSERT_EQ(chip.eeprom[static_cast<std::size_t>(k)], static_cast<unsigned char>(k * 3 + 1)) << "byte " << k;
  }
};

TEST_F(PicFlashMembersTest, KeysAndTables) {
  struct Case {
    const char* key;
    int rows;
    const char* caption;
  };
  for (const Case& c : {Case{"P16F87X", 9, "P16f87x"}, Case{"P16F628", 3, "P16f628x"}, Case{"P16F7X", 9, "P16f7x1"}}) {
    TFamilyForm* form = FamilyWindowFor(c.key);
    ASSERT_NE(dynamic_cast<TPicFrame*>(form), nullptr) << c.key;
    EXPECT_EQ(form->DeviceRowCount(), c.rows) << c.key;
    EXPECT_EQ(form->windowTitle().toStdString(), c.caption);
  }
  DestroyFamilyWindows();
}

TEST_F(PicFlashMembersTest, ProgramWordsOfEachMember) {
  TP16f87x a;
  Start(a, "P16F87X 8");
  a.ProgramWord(0x3FFF);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"33 f2 fe 7f", "31 18", "1a", "1a", "1a", "31 f6"}));
  vp->ClearTrace();
  TP16f628x b;
  Start(b, "P16F628 2");
  b.ProgramWord(0x00FF);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"33 f2 fe 01", "31 18", "1a", "1a", "1a", "1a", "31 f6"}));
  vp->ClearTrace();
  TP16f7x1 c;
  Start(c, "P16F7X 5");
  c.ProgramWord(0x2000);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"33 f2 00 40", "31 f8", "1a", "1a", "1a", "31 fe", "31 f6"}));
}

// The 0xF0 windows wait 10 ms before the start byte.
TEST_F(PicFlashMembersTest, PowerUpOfThe87x) {
  TP16f87x w;
  Start(w, "P16F87X 8");
  w.EnterProgramMode();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0e 16 1f 00", "09 1f", "0e 15 20 00", "1b", "08 20", "1b", "34"}));
}

TEST_F(PicFlashMembersTest, StartOf87xChoosesPackageAndFlashBoxes) {
  TP16f87x w;
  Choose("P16F87X 7 #09,e0,00,00");
  w.StartSession();
  EXPECT_EQ(w.Package->text().toStdString(), "封装：DIP28");
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/pic16dip28.bit");
  EXPECT_EQ(vp->VppMv(), 12700);
  EXPECT_EQ(FileWin->LastAddress, 0x4300);
  EXPECT_TRUE(w.CheckBox5->isEnabled());
  EXPECT_FALSE(w.CheckBox8->isEnabled());
  Choose("P16F87X 2");
  w.StartSession();
  EXPECT_EQ(w.Package->text().toStdString(), "封装：DIP40");
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/pic16dip40.bit");
  EXPECT_FALSE(w.CheckBox5->isEnabled());
  EXPECT_FALSE(w.CheckBox6->isEnabled());
  EXPECT_FALSE(w.CheckBox7->isEnabled());
}

TEST_F(PicFlashMembersTest, RowWithoutADeviceIsRefused) {
  TP16f87x w;
  Choose("P16F87X 6");  // "6: PIC16F875 ???" has a name and nothing else
  w.StartSession();
  EXPECT_EQ(w.Msg->text().toStdString(), BadRowText(6).toStdString());
  UsbFlush();
  vp->ClearTrace();
  w.BlankClick();
  w.Button1Click();
  EXPECT_TRUE(Trace().empty());
}

TEST_F(PicFlashMembersTest, ConfigWordOf87x) {
  TP16f87x w;
  Start(w, "P16F87X 8 #09,a0,00,00");
  for (QCheckBox* b : {w.CheckBox2, w.CheckBox3, w.CheckBox4, w.CheckBox5, w.CheckBox6, w.CheckBox7, w.CheckBox8})
    b->setChecked(false);
  w.CheckBox1->setChecked(true);
  w.RadioGroup1->SetItemIndex(1);
  w.Radio1Click();
  EXPECT_EQ(w.ConfigWord, 0x0D09);
  // DEBUG shows the chip's bit and writes it back, though never enabled.
  w.ConfigWord = 0x3739;
  w.ConfigWordToBoxes();
  EXPECT_TRUE(w.CheckBox8->isChecked());
  EXPECT_EQ(w.ConfigWord, 0x3739);
  w.Radio1Click();
  EXPECT_EQ(w.ConfigWord, 0x3739);
}

TEST_F(PicFlashMembersTest, DisabledFlashBoxesKeepTheirErasedBits) {
  TP16f87x w;
  Start(w, "P16F87X 8");  // no ID bytes: LVP, CPD, WRT disabled
  w.CheckBox5->setChecked(false);
  w.CheckBox6->setChecked(true);
  w.CheckBox7->setChecked(false);
  w.Radio1Click();
  EXPECT_EQ(w.ConfigWord & 0x0380, 0x0380);
}

TEST_F(PicFlashMembersTest, ConfigWordOf628x) {
  TP16f628x w;
  w.RadioGroup1->SetItemIndex(4);  // "RC RA6=IO"
  w.Radio1Click();
  EXPECT_EQ(w.ConfigWord & 0x13, 0x10);
  w.ConfigWord = 0x3FF2;  // bit 4 and bits 1-0 = 2
  w.ConfigWordToBoxes();
  EXPECT_EQ(w.RadioGroup1->ItemIndex(), 6);
  EXPECT_EQ(w.RadioGroup1->Item(6).toStdString(), "ER RA6=IO");
  EXPECT_FALSE(w.CheckBox1->isChecked());
  w.ConfigWord = 0x03FF;  // the four protection bits clear
  w.ConfigWordToBoxes();
  EXPECT_TRUE(w.CheckBox1->isChecked());
}

TEST_F(PicFlashMembersTest, ConfigWordOf7x1) {
  TP16f7x1 w;
  w.CheckBox1->setChecked(true);
  w.CheckBox2->setChecked(false);
  w.CheckBox3->setChecked(true);
  w.CheckBox4->setChecked(false);
  w.RadioGroup1->SetItemIndex(2);
  w.Radio1Click();
  EXPECT_EQ(w.ConfigWord, 0x3FA2);
}

TEST_F(PicFlashMembersTest, SevenXOneReadsSixteenWordsPerReply) {
  TP16f7x1 w;
  Start(w, "P16F7X 3");  // 2k words
  Insert(w, "16f72");
  w.ReadToFileClick();
  const auto trace = Trace();
  EXPECT_EQ(Count(trace, "07"), 2 + 1 + 128);  // the ID check, the supply check, the code
  EXPECT_EQ(Count(trace, "32 f4"), 8 + 2048);
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  EXPECT_EQ(Word(2047), 0x3FFF);
}

// A supply fault in EraseData or EraseAll ends the erase with the fault, not "OK".
TEST_F(PicFlashMembersTest, SupplyFaultInEraseIsNoSuccess) {
  for (int member = 0; member < 2; ++member) {
    std::unique_ptr<TPicFrame> w;
    if (member == 0)
      w = std::make_unique<TP16f87x>();
    else
      w = std::make_unique<TP16f628x>();
    Start(*w, member == 0 ? "P16F87X 8" : "P16F628 2");
    vp->faults.overCurrent = false;
    // The ID check's supply check passes; every later one fails.
    int checks = 0;
    vp->OnControl(0x1F, [&checks](sim::VirtualProgrammer& box, const sim::Command&) {
      box.faults.overCurrent = ++checks >= 2;
    });
    w->RadioGroup2->SetItemIndex(3);
    w->EraseClick();
    EXPECT_EQ(dialogs.LastText(), "Out of current!") << member;
    // The message line says what stopped it.
    EXPECT_EQ(w->Msg->text().toStdString(), "Out of current!") << member;
    EXPECT_EQ(OpAbort, 1) << member;
    EXPECT_EQ(Count(Trace(), "31 01"), 0) << member;  // no erase command went out
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    vp->faults.overCurrent = false;
    vp->OnControl(0x1F, {});
  }
}

TEST_F(PicFlashMembersTest, RoundTripOnA16F877) {
  TP16f87x w;
  Start(w, "P16F87X 8 #09,a0,00,00");
  auto chip = Insert(w, "16f877");
  chip->program[100] = 0x0000;  // an old program: Run erases first
  Image(8192, 256);
  w.Edit1->setText("abcd");
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Achieved!");
  ExpectImageIn(*chip, 8192, 256);
  EXPECT_EQ(chip->config[0], 0x0A);
  EXPECT_EQ(chip->config[3], 0xCD);
  EXPECT_EQ(chip->ConfigWord(), 0x3FFD);  // XT, WTD, BODEN, LVP, WRT, nothing protected
  EXPECT_EQ(chip->failedCycles, 0);
  std::fill(DataBuffer, DataBuffer + 0x8000, 0);
  w.ReadToFileClick();
  w.RdDataClick();
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(Word(i), (i * 131 + 7) & 0x3FFF) << i;
  for (int k = 0; k < 256; ++k) ASSERT_EQ(DataBuffer[0x4200 + k], static_cast<unsigned char>(k * 3 + 1)) << k;
  w.RdConfigClick();
  EXPECT_EQ(w.Edit1->text().toStdString(), "abcd");
  EXPECT_EQ(w.Edit2->text().toStdString(), "09a0");
}

TEST_F(PicFlashMembersTest, RoundTripOnA16F628) {
  TP16f628x w;
  Start(w, "P16F628 2 #07,c0,00,00");
  auto chip = Insert(w, "16f628");
  Image(2048, 128);
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Achieved!");
  ExpectImageIn(*chip, 2048, 128);
  EXPECT_EQ(chip->ConfigWord(), 0x3FED);  // XT, WTD, BODEN, LVP, nothing protected
  w.VerifyClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  w.WrDataClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
}

TEST_F(PicFlashMembersTest, RoundTripOnA16F74WithAutoRun) {
  TP16f7x1 w;
  Start(w, "P16F7X 5 #06,20,00,00");
  auto chip = Insert(w, "16f74");
  chip->program[5] = 0x0000;
  chip->ConfigWord() = 0x0000;  // protected: only the bulk erase clears it
  Image(4096, 0);
  settings.autoRun = true;
  settings.answers = {1, 0};  // one chip, then Exit
  w.Button1Click();
  EXPECT_EQ(settings.waits, 2);
  EXPECT_EQ(w.Msg->text().toStdString(), "Achieved");
  ExpectImageIn(*chip, 4096, 0);
  EXPECT_EQ(chip->ConfigWord(), 0x3FFD);
  EXPECT_EQ(settings.waitGndPin, 31);
  EXPECT_EQ(settings.waitMask, 0xFF'FFFFFFFFull);
}

// Each member's own ID question; No stops before the chip is powered again.
TEST_F(PicFlashMembersTest, IdQuestionTexts) {
  struct Case {
    std::unique_ptr<TPicFrame> w;
    const char* entry;
    const char* part;
    const char* text;
  };
  Case cases[] = {{std::make_unique<TP16f87x>(), "P16F87X 8 #09,a0,00,00", "16f876", "Typr Error!\nContinue?"},
                  {std::make_unique<TP16f628x>(), "P16F628 2 #07,c0,00,00", "16f627", "Type error!\nContinue?"},
                  {std::make_unique<TP16f7x1>(), "P16F7X 5 #06,20,00,00", "16f77", "Typr Error!\nContinue?"}};
  for (Case& c : cases) {
    Start(*c.w, c.entry);
    vp->ClearSocket();
    Insert(*c.w, c.part);
    dialogs.answers.push_back(platform::mrNo);
    c.w->VerifyClick();
    EXPECT_EQ(dialogs.LastText(), c.text) << c.entry;
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(Count(Trace(), "34"), 1) << c.entry;
    vp->ClearTrace();
  }
}

// Data EEPROM write: load, begin programming only, 10 ms, increment, each
// byte its own transfer; then the read-back in blocks of 32.
TEST_F(PicFlashMembersTest, EepromWriteStreamOf87x) {
  TP16f87x w;
  Start(w, "P16F87X 1");
  Insert(w, "16f870");
  DataBuffer[0x4200] = 0xA5;
  w.WrDataClick();
  EXPECT_EQ(From("33 f3 4a 01", 4), (std::vector<std::string>{"33 f3 4a 01", "31 18", "1b", "31 f6"}));
  const auto trace = Trace();
  EXPECT_EQ(Count(trace, "31 18"), 64);
  EXPECT_EQ(Count(trace, "32 f5"), 64);
  EXPECT_EQ(w.Msg->text().toStdString(), "OK!");
}

}  // namespace
