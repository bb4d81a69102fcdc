// The 12-bit PIC windows: serial (TP12c508x, TP16c505x, TP12f508x), catalogue
// (TP16f50x1, TP16f5x) and parallel (TP16c54x, TP16c57x): their power-ups and
// program words, round trips on the chip models, configuration and user ID,
// the calibration word, and the mends.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <utility>

#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/RadioGroup.h"
#include "families/pic/pic12/P12c508.h"
#include "families/pic/pic12/P12f508.h"
#include "families/pic/pic12/P16c505.h"
#include "families/pic/pic16c5x/P16c54.h"
#include "families/pic/pic16c5x/P16c57.h"
#include "families/pic/pic12/P16f50x.h"
#include "families/pic/pic12/P16f5x.h"
#include "families/pic/pic12/Pic12WindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "platform/Dialogs.h"
#include "platform/Modal.h"

namespace {

using Strings = std::vector<std::string>;

class Pic12Test : public test::Pic12WindowTest {
 protected:
  void SetUp() override {
    Pic12WindowTest::SetUp();
    // The placement diagrams of the 14- and 20-pin parts, clicked away.
    platform::SetModalHandler([this](QDialog&) {
      ++diagrams;
      return 1;
    });
  }
  void TearDown() override {
    platform::SetModalHandler(nullptr);
    DestroyFamilyWindows();
    Pic12WindowTest::TearDown();
  }
  int diagrams = 0;
  // Words 0..n-1 of a recognisable image (12 bits each).
  static void FillImage(int words) {
    for (int i = 0; i < words; ++i) PutWord(i, (0x5A3 + 37 * i) & 0xFFF);
  }
};

// --- power-up and program word -----------------------------------------------------------

TEST_F(Pic12Test, PowerUpOrderOfEachSerialWindow) {
  TP12c508x c508;
  Start(c508, "P12C508 1");
  c508.EnterProgramMode();
  // Program mode twice, then GND, VPP before VCC.
  EXPECT_EQ(Trace(), (Strings{"34", "34", "0e 16 18 00", "09 18", "0e 14 14 00", "0e 15 11 00", "1b", "08 11"}));

  TP12f508x f508;
  Start(f508, "P12F508 1");
  f508.EnterProgramMode();
  // VCC before VPP.
  EXPECT_EQ(Trace(), (Strings{"34", "0e 16 18 00", "09 18", "0e 15 11 00", "1b", "08 11", "0e 14 14 00"}));

  TP16c505x c505;
  Start(c505, "P16C505 1");
  c505.EnterProgramMode();
  // GND, VCC, a wait, then program mode.
  EXPECT_EQ(Trace(), (Strings{"0e 16 0e 00", "09 0e", "0e 15 1b 00", "1b", "08 1b", "1b", "34"}));
  // The operations but Read drive the VPP pin high as they switch VPP on.
  Insert12(c505, "16c505");
  vp->ClearTrace();
  c505.BlankClick();
  EXPECT_GE(test::Find(Trace(), {"34", "0e 14 1e 00", "08 1e"}), 0);
  EXPECT_EQ(c505.Msg->text().toStdString(), "OK");
  vp->ClearTrace();
  c505.ReadToFileClick();
  EXPECT_EQ(Count(Trace(), "08 1e"), 0);
  EXPECT_GE(Count(Trace(), "0e 14 1e 00"), 1);
}

TEST_F(Pic12Test, ProgramWordOfEachWindow) {
  struct Case {
    std::function<TPicFrame*()> make;
    const char* entry;
    int speed;  // RadioGroup2 index, -1: none
    Strings want;
  };
  const std::string load = "33 02 ca 0a";  // word 0x565
  const Case cases[] = {
      {[] { return new TP12c508x; }, "P12C508 1", 0, {load, "31 08", "19", "31 0e", "31 06"}},
      {[] { return new TP12c508x; }, "P12C508 1", 1, {load, "31 08", "19", "19", "31 0e", "31 06"}},
      {[] { return new TP12c508x; }, "P12C508 1", 2, {load, "31 08", "19", "19", "19", "31 0e", "31 06"}},
      {[] { return new TP16c505x; }, "P16C505 1", -1, {load, "31 08", "19", "31 0e", "31 06"}},
      {[] { return new TP12f508x; }, "P12F508 1", 0, {load, "31 08", "1a", "31 0e", "31 06"}},
      {[] { return new TP12f508x; }, "P12F508 1", 1, {load, "31 08", "1a", "1a", "31 0e", "31 06"}},
      {[] { return new TP16f50x1; }, "PIC16F5XX 1 fla=512 pkg=8", -1, {load, "31 08", "1a", "1a", "31 0e", "31 06"}},
      {[] { return new TP16f5x; }, "PIC16F5X 1 fla=512 pkg=18",
       -1, {"33 f2 ca 0a", "31 f8", "1a", "1a", "31 fe", "19", "31 f6"}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TPicFrame> w(c.make());
    Start(*w, c.entry);
    if (c.speed >= 0) w->RadioGroup2->SetItemIndex(c.speed);
    vp->ClearTrace();
    w->ProgramWord(0x565);
    EXPECT_EQ(Trace(), c.want) << c.entry << " speed " << c.speed;
  }
}

// --- round trips ------------------------------------------------------------------------

// Program, Verify and Read on a chip of the part the window's row names; the
// calibration word (the last) comes back as the chip has it.
TEST_F(Pic12Test, RoundTripsOnEachPart) {
  struct Case {
    std::function<TPicFrame*()> make;
    const char* entry;
    const char* part;
    int words;
    bool keepsLastWord;
  };
  const Case cases[] = {
      {[] { return new TP12c508x; }, "P12C508 2", "12c509", 1024, true},
      {[] { return new TP16c505x; }, "P16C505 1", "16c505", 1024, true},
      {[] { return new TP12f508x; }, "P12F508 3", "12f510", 1024, true},
      {[] { return new TP16f50x1; }, "PIC16F5XX 2 fla=1024 cfg=0 pkg=14", "16f505", 1024, true},
      {[] { return new TP16f5x; }, "PIC16F5X 1 fla=2048 pkg=29", "16f57", 2048, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TPicFrame> w(c.make());
    Start(*w, c.entry);
    vp->ClearSocket();
    auto chip = Insert12(*w, c.part);
    const int calibration = chip->program.back();
    std::fill(DataBuffer, DataBuffer + 0x2000, 0xFF);
    FillImage(c.words - (c.keepsLastWord ? 1 : 0));
    w->BlankClick();
    EXPECT_EQ(w->Msg->text().toStdString().substr(0, 2), "OK") << c.part;
    w->WriteClick();
    EXPECT_EQ(OpAbort, 0) << c.part;
    w->VerifyClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "OK") << c.part;
    EXPECT_EQ(chip->failedCycles, 0) << c.part;
    for (int i = 0; i + 1 < c.words; ++i) ASSERT_EQ(chip->program[static_cast<std::size_t>(i)], Word(i) & 0xFFF) << c.part << " word " << i;
    EXPECT_EQ(chip->program.back(), c.keepsLastWord ? calibration : Word(c.words - 1) & 0xFFF) << c.part;
    std::vector<unsigned char> image(DataBuffer, DataBuffer + 2 * c.words);
    std::fill(DataBuffer, DataBuffer + 0x2000, 0x00);
    w->ReadToFileClick();
    for (int i = 0; i + 1 < c.words; ++i)
      ASSERT_EQ(Word(i) & 0xFFF, (image[2 * i] | image[2 * i + 1] << 8) & 0xFFF) << c.part << " word " << i;
    EXPECT_EQ(Word(c.words - 1) & 0xFFF, chip->program.back()) << c.part;
    // Nothing of the read lands past the image.
    EXPECT_EQ(DataBuffer[2 * c.words], 0x00) << c.part;
  }
}

TEST_F(Pic12Test, ParallelRoundTrips) {
  struct Case {
    std::function<TPicFrame*()> make;
    const char* entry;
    const char* part;
    int words;
  };
  const Case cases[] = {
      {[] { return new TP16c54x; }, "P16C54 2", "16c56", 1024},
      {[] { return new TP16c57x; }, "P16C57 2", "16c57", 2048},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TPicFrame> w(c.make());
    Start(*w, c.entry);
    vp->ClearSocket();
    auto chip = Insert5x(c.part);
    std::fill(DataBuffer, DataBuffer + 0x2000, 0xFF);
    FillImage(c.words - 3);  // the last words stay unwritten (0xFFFF)
    w->BlankClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "OK") << c.part;
    w->WriteClick();
    w->VerifyClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "OK") << c.part;
    EXPECT_EQ(chip->failedCycles, 0) << c.part;
    EXPECT_EQ(chip->configWord, 0xFFF) << c.part;  // the all-ones word in its place
    for (int i = 0; i < c.words; ++i) ASSERT_EQ(chip->program[static_cast<std::size_t>(i)], Word(i) & 0xFFF) << c.part << " " << i;
    std::fill(DataBuffer, DataBuffer + 0x2000, 0x00);
    w->ReadToFileClick();
    for (int i = 0; i < c.words; ++i) ASSERT_EQ(Word(i), chip->program[static_cast<std::size_t>(i)]) << c.part << " " << i;
  }
}

// The 12-bit word goes out as bits 3-0 on register 0x10 and bits 11-4 on 0x11.
TEST_F(Pic12Test, ParallelWordSplitAndPulse) {
  TP16c54x w;
  Start(w, "P16C54 1");
  w.ProgramWordPulse(0xA5C);
  EXPECT_EQ(Trace(), (Strings{"0a 10 0c", "0a 11 a5", "0a 12 02", "19", "19", "0a 12 82", "0a 12 81", "0a 12 02",
                              "0a 12 82", "0a 12 01", "0a 12 83", "0a 12 03"}));
  TP16c57x w57;
  Start(w57, "P16C57 1");
  w57.ProgramWordPulse(0x123);
  EXPECT_EQ(Count(Trace(), "19"), 1);
}

// An OTP cell only loses bits: programming a second image over the first
// leaves the cells with both images' zeros, and Verify says so.
TEST_F(Pic12Test, OtpReprogramThatWouldSetBitsFailsVerify) {
  TP12c508x w;
  Start(w, "P12C508 1");
  auto chip = Insert12(w, "12c508");
  std::fill(DataBuffer, DataBuffer + 0x400, 0xFF);
  PutWord(5, 0x0F0);
  w.WriteClick();
  PutWord(5, 0x00F);
  w.WriteClick();
  EXPECT_EQ(chip->program[5], 0x000);
  w.VerifyClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "Error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w.Edit6->text().toStdString(), "000a");
}

// A pulse below the part's minimum leaves the cell as it was.
TEST_F(Pic12Test, ShortPulseProgramsNothing) {
  TP12f508x w;
  Start(w, "P12F508 1");
  auto chip = Insert12(w, "12f508");
  w.EnterProgramMode();
  IcspCommand(6);
  IcspLoadWord(2, 0x000);
  IcspCommand(8);
  Ep3->Pause100us();
  IcspCommand(14);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  UsbFlush();
  EXPECT_EQ(chip->program[0], 0xFFF);
  EXPECT_EQ(chip->failedCycles, 1);
}

TEST_F(Pic12Test, BlankFailsOnProgrammedConfigurationBeforeAnyCodeWord) {
  TP12c508x w;
  Start(w, "P12C508 1");
  auto chip = Insert12(w, "12c508");
  chip->configWord = 0xFEA;
  w.BlankClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "CONFIG error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Count(Trace(), "32 04"), 1);  // only the configuration word was read
  // The calibration word is never tested.
  chip->configWord = 0xFFF;
  w.BlankClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
}

// --- configuration and ID ------------------------------------------------------------

TEST_F(Pic12Test, ConfigurationAndUserIdRoundTrip) {
  TP12c508x w;
  Start(w, "P12C508 1");
  auto chip = Insert12(w, "12c508");
  w.RadioGroup1->SetItemIndex(2);  // IntRC
  w.CheckBox1->setChecked(false);  // no protection
  w.CheckBox2->setChecked(false);  // WDT off
  w.CheckBox3->setChecked(true);   // MCLR on
  w.Edit1->setText("1234");
  w.WtConfigClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  EXPECT_EQ(chip->configWord, 0x01A);
  EXPECT_EQ(chip->ids, (std::array<std::uint16_t, 4>{0x01, 0x12, 0x23, 0x34}));
  w.Edit1->setText("0000");
  w.RadioGroup1->SetItemIndex(0);
  w.RdConfigClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "Config = 001a");
  EXPECT_EQ(w.Edit1->text().toStdString(), "1234");
  EXPECT_EQ(w.RadioGroup1->ItemIndex(), 2);
  EXPECT_TRUE(w.CheckBox3->isChecked());
  EXPECT_TRUE(w.RdConfig->isEnabled());
}

TEST_F(Pic12Test, ParallelConfigurationAndUserIdAsNibbles) {
  TP16c57x w;
  Start(w, "P16C57 1");
  auto chip = Insert5x("16c55");
  w.CheckBox1->setChecked(false);
  w.CheckBox2->setChecked(true);
  w.RadioGroup1->SetItemIndex(2);
  w.Edit1->setText("1234");
  w.WtConfigClick();
  EXPECT_EQ(chip->configWord, 0xFFE);
  EXPECT_EQ(chip->ids, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
  w.Edit1->setText("0");
  w.RdConfigClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "Config=0ffe,ID=1234");
  EXPECT_EQ(w.Edit1->text().toStdString(), "1234");
  EXPECT_FALSE(w.CheckBox1->isChecked());
}

// The word each window builds from its controls.
TEST_F(Pic12Test, ConfigurationWordFromTheControls) {
  {
    TP16c505x w;
    for (QCheckBox* b : {w.CheckBox1, w.CheckBox4, w.CheckBox7}) b->setChecked(true);
    w.Radio1Click();
    EXPECT_EQ(w.ConfigWord, 0x0036);  // ticked = 0; "CP (Bit6-11)" ticked leaves 6-15 at 0
    w.CheckBox7->setChecked(false);
    EXPECT_EQ(w.ConfigWord, 0xFFF6);
    EXPECT_EQ(w.Msg->text().toStdString(), "Config = fff6");
    w.ConfigWord = 0xFFB6;  // bit 6 clear
    w.ConfigWordToBoxes();
    EXPECT_TRUE(w.CheckBox7->isChecked());
    EXPECT_TRUE(w.CheckBox4->isChecked());
    EXPECT_FALSE(w.CheckBox2->isChecked());
  }
  {
    TP12f508x w;
    Start(w, "P12F508 1");
    EXPECT_FALSE(w.CheckBox4->isEnabled());
    w.CheckBox4->setChecked(false);  // disabled: counts as the form has it
    w.Radio1Click();
    EXPECT_EQ(w.ConfigWord & 0x20, 0x20);
    EXPECT_EQ(w.ConfigWord & 0xFFC0, 0xFFC0);
    Start(w, "P12F508 3");
    EXPECT_TRUE(w.CheckBox4->isEnabled());
    w.CheckBox4->setChecked(false);
    w.Radio1Click();
    EXPECT_EQ(w.ConfigWord & 0x20, 0);
  }
  {
    TP16c54x w;
    Start(w, "P16C54 1");
    w.CheckBox1->setChecked(true);
    w.Radio1Click();
    EXPECT_EQ(w.ConfigWord, 0x005);  // XT, WTD, protected
    w.CheckBox1->setChecked(false);
    EXPECT_EQ(w.ConfigWord, 0xFFD);
    for (int word : {0x018, 0x008}) {
      w.ConfigWord = word;
      w.ConfigWordToBoxes();
      EXPECT_EQ(w.CheckBox1->isChecked(), word != 0x018) << word;  // "Sec" unticked only with bits 3 and 4
    }
  }
}

TEST_F(Pic12Test, F5xConfigurationWriteAndRead) {
  TP16f5x w;
  Start(w, "PIC16F5X 1 fla=512 pkg=18");
  auto chip = Insert12(w, "16f54");
  w.RadioGroup1->SetItemIndex(1);
  w.CheckBox1->setChecked(false);
  w.CheckBox2->setChecked(true);
  w.WtConfigClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "000d OK");
  EXPECT_EQ(chip->configWord & 0x0F, 0xD);
  w.RdConfigClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "Config=000d");
}

TEST_F(Pic12Test, F50x1CaptionsAndBoxes) {
  TP16f50x1 w;
  Start(w, "PIC16F5XX 1 fla=512 cfg=1 pkg=8");
  EXPECT_EQ(w.ConfigBoxes[6]->text().toStdString(), "IOSCFS");
  Start(w, "PIC16F5XX 1 fla=512 cfg=6 pkg=8");
  EXPECT_EQ(w.ConfigBoxes[0]->text().toStdString(), "");
  Start(w, "PIC16F5XX 1 fla=512 cfg=12 pkg=8");
  EXPECT_EQ(w.ConfigBoxes[0]->text().toStdString(), "FOSC0");
  auto chip = Insert12(w, "12f508");
  w.RdConfigClick();
  EXPECT_EQ(w.ConfigWord, 0xFF);
  for (int b = 0; b < 16; ++b) EXPECT_EQ(w.ConfigBoxes[static_cast<std::size_t>(b)]->isChecked(), b >= 8) << b;
  EXPECT_EQ(w.Label3->text().toStdString(), "Config = 00ff ");
}

TEST_F(Pic12Test, OptionFilesRoundTrip) {
  {
    TP16c54x w;
    w.CheckBox1->setChecked(true);
    w.CheckBox2->setChecked(false);
    w.RadioGroup1->SetItemIndex(3);
    w.Edit1->setText("beef");
    w.OnClose();
  }
  EXPECT_EQ(ReadFile(appDir + "noname.CON"), "1003beef");
  {
    TP16c54x w;
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_EQ(w.RadioGroup1->ItemIndex(), 3);
  }
  std::remove((appDir + "noname.CON").c_str());
  {
    TP16c505x w;
    w.CheckBox2->setChecked(true);
    w.CheckBox7->setChecked(true);
    w.Edit1->setText("abcd");
    w.OnClose();
  }
  EXPECT_EQ(ReadFile(appDir + "noname.CON"), "0100001abcd");
  {
    TP16c505x w;
    EXPECT_TRUE(w.CheckBox2->isChecked());
    EXPECT_TRUE(w.CheckBox7->isChecked());
    EXPECT_FALSE(w.CheckBox1->isChecked());
  }
  {
    TP12c508x w;
    w.CheckBox3->setChecked(true);
    w.RadioGroup1->SetItemIndex(2);
    w.Edit1->setText("12");
    w.OnClose();
  }
  {
    TP12c508x w;
    EXPECT_TRUE(w.CheckBox3->isChecked());
    EXPECT_EQ(w.RadioGroup1->ItemIndex(), 2);
  }
}

// --- the calibration word -----------------------------------------------------------------

// An OTP part keeps its factory calibration whatever the buffer's last word
// holds; a UV-erased windowed part (its word reads 0xFFF) gets the buffer's.
TEST_F(Pic12Test, OtpProgramKeepsTheFactoryCalibration) {
  for (const bool erased : {false, true}) {
    TP12c508x w;
    Start(w, "P12C508 1");
    vp->ClearSocket();
    auto chip = Insert12(w, "12c508");
    if (erased) chip->program.back() = 0xFFF;
    const int factory = chip->program.back();
    std::fill(DataBuffer, DataBuffer + 0x400, 0xFF);
    PutWord(511, 0xC00);  // another chip's calibration, read out with its image
    w.WriteClick();
    EXPECT_EQ(w.Msg->text().toStdString(), "OK");
    EXPECT_EQ(chip->program.back(), erased ? 0xC00 : factory) << erased;
  }
}

TEST_F(Pic12Test, EraseKeepsTheCalibrationWord) {
  TP12f508x w;
  Start(w, "P12F508 1");
  auto chip = Insert12(w, "12f508");
  const int factory = chip->program.back();
  std::fill(chip->program.begin(), chip->program.end() - 1, 0x123);
  chip->configWord = 0x00A;
  w.EraseClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  EXPECT_EQ(chip->eraseCycles, 1);
  EXPECT_EQ(chip->configWord, 0xFFF);
  EXPECT_EQ(chip->program.back(), factory);
  w.ReadToFileClick();
  for (int i = 0; i < 511; ++i) ASSERT_EQ(Word(i), 0xFFF) << i;
  EXPECT_EQ(Word(511), factory);
}

// A badly seated chip reads a wrong calibration word: Erase stops at the
// contact check before it reads anything.
TEST_F(Pic12Test, EraseChecksTheChipBeforeReadingTheCalibration) {
  TP12f508x w;
  Start(w, "P12F508 1");
  auto chip = std::make_shared<sim::Pic12Serial>(sim::Pic12Part{"12f508", 8, 512, false, 0xC58}, 20, 17, 24);
  vp->Insert(chip);
  vp->Insert(std::make_shared<sim::ContactSocket>());  // no leg touches
  settings.detectPins = true;
  w.EraseClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->eraseCycles, 0);
  EXPECT_EQ(Count(Trace(), "32 04"), 0);
  EXPECT_EQ(chip->program.back(), 0xC58);
}

// --- TP16f5x --------------------------------------------------------------------------

TEST_F(Pic12Test, F5xReadOf512WordsIn32BlocksOf16) {
  TP16f5x w;
  Start(w, "PIC16F5X 1 fla=512 pkg=18");
  auto chip = Insert12(w, "16f54");
  for (int i = 0; i < 512; ++i) chip->program[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i * 7 & 0xFFF);
  std::fill(DataBuffer, DataBuffer + 0x1000, 0xEE);
  vp->ClearTrace();
  w.ReadToFileClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  // The word reads each reply carries: the ID check's eight, then 32 blocks of 16.
  std::vector<int> perReply;
  int reads = 0;
  for (const std::string& c : Trace()) {
    if (c == "32 f4") ++reads;
    if (c == "07" && reads) perReply.push_back(std::exchange(reads, 0));
  }
  std::vector<int> want(1, 8);
  want.resize(33, 16);
  EXPECT_EQ(perReply, want);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(Word(i), i * 7 & 0xFFF) << i;
  EXPECT_EQ(DataBuffer[1024], 0xEE);
}

TEST_F(Pic12Test, F5xEraseStream) {
  TP16f5x w;
  Start(w, "PIC16F5X 1 fla=512 pkg=18");
  auto chip = Insert12(w, "16f54");
  chip->program[3] = 0;
  vp->ClearTrace();
  w.EraseClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  EXPECT_EQ(chip->program[3], 0xFFF);
  const Strings t = From("31 09");
  EXPECT_EQ(Count(t, "31 09"), 2);
  EXPECT_EQ(Count(t, "31 f6"), 1024 + 1);  // CodeLast + 2 increments, from the configuration word
  EXPECT_EQ(Count(t, "1b"), 4 + 1);        // two 10 ms waits after each erase, and VCC off
  EXPECT_EQ(Count(t, "0a 14 84"), 0);     // no serial-line switch
}

// A package the table does not know would leave the row unpowered, so that
// every word reads all ones and Blank passes any chip: the start refuses it.
TEST_F(Pic12Test, F5xRowWithoutPackageIsRefused) {
  for (const char* entry : {"PIC16F5X 1 fla=512", "PIC16F5X 1 fla=512 pkg=40"}) {
    TP16f5x w;
    Start(w, entry);
    w.BlankClick();
    EXPECT_NE(w.Msg->text().toStdString(), "OK!") << entry;
    EXPECT_EQ(OpAbort, 1) << entry;
    EXPECT_EQ(Count(Trace(), "32 f4"), 0) << entry;
  }
}

TEST_F(Pic12Test, F5xAsksWhenTheDeviceIdDiffers) {
  TP16f5x w;
  Start(w, "PIC16F5X 1 #05,60,00,00 fla=512 pkg=18");
  Insert12(w, "16f54");
  dialogs.answers.push_back(platform::mrNo);
  w.BlankClick();
  EXPECT_EQ(dialogs.LastText(), "型号不对，继续吗?");
  EXPECT_EQ(OpAbort, 1);
  Start(w, "PIC16F5X 1 #01,00,00,00 fla=512 pkg=18");
  dialogs.Clear();
  w.BlankClick();
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(w.Msg->text().toStdString(), "OK!");
}

// --- Run --------------------------------------------------------------------------------

TEST_F(Pic12Test, RunCountsNothingAfterAFailingStep) {
  TP12c508x w;
  Start(w, "P12C508 1");
  auto chip = Insert12(w, "12c508");
  chip->program[2] = 0x000;  // not blank
  std::fill(DataBuffer, DataBuffer + 0x400, 0xFF);
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Blank error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->programCycles, 0);  // nothing programmed after the failing blank check
  chip->program[2] = 0xFFF;
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Achieved!");
  EXPECT_GT(chip->programCycles, 0);
}

// The auto-run wait watches the row's pins; only an 8-pin row without a mask
// falls back to socket pins 17 to 24.
TEST_F(Pic12Test, F50x1AutoRunWaitsOnThePackagesPins) {
  struct Case {
    const char* entry;
    const char* part;
    std::uint64_t mask;
  };
  for (const Case& c : {Case{"PIC16F5XX 2 fla=1024 pkg=14", "16f505", 0x1C003C00},
                        Case{"PIC16F5XX 1 fla=512 pkg=8", "12f508", 0x00FF0000},
                        Case{"PIC16F5XX 2 fla=1024 pkg=18", "16f54", 0x1FFFF800}}) {
    TP16f50x1 w;
    Start(w, c.entry);
    vp->ClearSocket();
    Insert12(w, c.part);  // the check before Run finds a chip
    settings.autoRun = true;
    settings.answers = {0};
    settings.waits = 0;
    w.Button1Click();
    settings.autoRun = false;
    EXPECT_EQ(settings.waits, 1) << c.entry;
    EXPECT_EQ(settings.waitMask, c.mask) << c.entry;
  }
}

// A word Program writes from an unwritten 0xFFFF is 0xFFF on the chip; Verify
// compares both sides' high nibbles.
TEST_F(Pic12Test, ParallelVerifyComparesHighNibbles) {
  TP16c54x w;
  Start(w, "P16C54 1");
  auto chip = Insert5x("16c54");
  std::fill(DataBuffer, DataBuffer + 0x400, 0xFF);
  PutWord(0, 0x123);
  w.VerifyClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "Error!");
  chip->program[0] = 0x123;
  w.VerifyClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
}

TEST_F(Pic12Test, ParallelLevelsFromTheEntry) {
  struct Case {
    const char* entry;
    int vpp, vcc;
  };
  for (const Case& c : {Case{"P16C54 1 vpp=12000", 12000, 4400}, Case{"P16C54 1 vpp=9000 vcc=2000", 12500, 4400},
                        Case{"P16C54 1 vcc=5000", 12500, 5000}}) {
    TP16c54x w;
    Start(w, c.entry);
    EXPECT_EQ(vp->VppMv(), c.vpp) << c.entry;
    EXPECT_EQ(vp->VccMv(), c.vcc) << c.entry;
  }
}

}  // namespace
