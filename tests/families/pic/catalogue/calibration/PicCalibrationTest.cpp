// The catalogue windows for the small flash parts (TP16f630x, TP12fxxx,
// TP16f628a1, TP12f16f6xx1): the calibration word and band-gap bits kept
// through Erase, Program and Config, their own word timing, and round trips
// on a 16F630, a 12F675, a 16F628A and a 16F690.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "families/pic/catalogue/calibration/P12f16f6xx.h"
#include "families/pic/catalogue/calibration/P16f628a.h"
#include "families/pic/PicWindowSupport.h"
#include "families/pic/catalogue/calibration/P12fx.h"
#include "families/pic/catalogue/calibration/P16f630.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "support/ModalScript.h"

namespace {

const char* const k630 = "PIC16F630 1 #10,c0,00,00 fla=1024 ee=128 dly=3 cfg=0 pkg=14";
const char* const k675 = "PIC12F 1 #0f,c0,00,00 fla=1024 ee=128 dly=3 cfg=0 pkg=8";

class PicCalibrationTest : public test::PicWindowTest {
 protected:
  // The placement diagram of the 14- and 20-pin packages, closed by the user.
  test::ModalScript Diagrams(int n) {
    std::deque<test::ModalScript::Step> steps;
    for (int i = 0; i < n; ++i) steps.push_back([](QDialog* d) { d->accept(); });
    return test::ModalScript(std::move(steps));
  }
  // A program image whose last word is what a hex file leaves there.
  static void Image(int words) {
    for (int i = 0; i < words; ++i) PutWord(i, (i * 53 + 3) & 0x3FFF);
  }
  static void ExpectImageIn(const sim::Pic14Serial& chip, int words) {
    for (int i = 0; i < words; ++i)
      ASSERT_EQ(chip.program[static_cast<std::size_t>(i)], (i * 53 + 3) & 0x3FFF) << "word " << i;
  }
};

// Erase in every mode, then Program and Config: the factory values stay.
TEST_F(PicCalibrationTest, CalibrationSurvivesEraseProgramAndConfigOnA16F630) {
  auto modal = Diagrams(1);
  TP16f630x w;
  Start(w, k630);
  EXPECT_EQ(modal.shown, 1);
  EXPECT_EQ(w.Package->text().toStdString(), "PKG:DIP14");
  auto chip = Insert(w, "16f630");
  ASSERT_EQ(chip->program[1023], 0x345C);
  ASSERT_EQ(chip->ConfigWord(), 0x1FFF);
  for (int mode : {0, 1, 2}) {
    chip->program[5] = 0x0000;
    w.RadioGroup2->SetItemIndex(mode);
    w.EraseClick();
    EXPECT_EQ(chip->program[1023], 0x345C) << mode;
    EXPECT_EQ(chip->ConfigWord(), 0x1FFF) << mode;
    if (mode != 1) {
      EXPECT_EQ(chip->program[5], 0x3FFF) << mode;
    }
  }
  w.BlankClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  Image(1024);
  w.WriteClick();
  EXPECT_EQ(chip->program[1023], 0x345C);
  ExpectImageIn(*chip, 1023);
  w.VerifyClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  // The boxes say BG bits 00; the chip's 01 is what gets written.
  w.ConfigWord = 0x0184;
  w.ConfigWordToBoxes();
  w.WtConfigClick();
  EXPECT_EQ(chip->ConfigWord(), 0x1184);
  EXPECT_EQ(chip->failedCycles, 0);
}

// The erase stream: fla - 1 increments to the calibration word, its read,
// the configuration area, the erase, and both programmed back.
TEST_F(PicCalibrationTest, EraseReadsAndRestoresBothValues) {
  TP12fxxx w;
  Start(w, k675);
  auto chip = Insert(w, "12f675");
  w.RadioGroup2->SetItemIndex(0);
  w.EraseClick();
  const auto trace = Trace();
  EXPECT_EQ(Count(trace, "31 06"), 8 + (1023 + 1 + 8) * 2);  // device check, save, restore
  EXPECT_EQ(From("31 09", 3), (std::vector<std::string>{"31 09", "31 08", "1b"}));
  // 0x3470 programmed back at word 1023, 0x2FFF (saved | 0x0FFF) at 0x2007.
  EXPECT_EQ(Count(trace, "33 02 e0 68"), 1);
  EXPECT_EQ(Count(trace, "33 02 fe 5f"), 1);
  EXPECT_EQ(chip->program[1023], 0x3470);
  EXPECT_EQ(chip->ConfigWord(), 0x2FFF);
}

// Without EEPROM the bulk erase runs, and the two values are restored after it too.
TEST_F(PicCalibrationTest, BulkErasePathKeepsTheCalibration) {
  TP12fxxx w;
  Start(w, "PIC12F 1 #0f,c0,00,00 fla=1024 dly=3 pkg=8");
  auto chip = Insert(w, "12f675");
  chip->program[0] = 0;
  w.EraseClick();
  EXPECT_EQ(From("31 f9", 3), (std::vector<std::string>{"31 f9", "33 f2 fe ff", "31 f8"}));
  EXPECT_EQ(chip->program[0], 0x3FFF);
  EXPECT_EQ(chip->program[1023], 0x3470);
  EXPECT_EQ(chip->ConfigWord(), 0x2FFF);
}

TEST_F(PicCalibrationTest, RoundTripOnA12F675) {
  TP12fxxx w;
  Start(w, k675);
  auto chip = Insert(w, "12f675");
  chip->program[3] = 0;
  Image(1024);
  for (int k = 0; k < 128; ++k) DataBuffer[0x4200 + k] = static_cast<unsigned char>(k ^ 0x5A);
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Achieved!");
  ExpectImageIn(*chip, 1023);
  EXPECT_EQ(chip->program[1023], 0x3470);
  EXPECT_EQ(chip->ConfigWord() & 0xF000, 0x2000);
  for (int k = 0; k < 128; ++k) ASSERT_EQ(chip->eeprom[static_cast<std::size_t>(k)], k ^ 0x5A) << k;
  std::fill(DataBuffer, DataBuffer + 0x4300, 0);
  w.ReadToFileClick();
  w.RdDataClick();
  EXPECT_EQ(Word(1023), 0x3470);
  EXPECT_EQ(DataBuffer[0x4200 + 127], 127 ^ 0x5A);
  EXPECT_EQ(chip->failedCycles, 0);
}

// The 16F628A: no calibration, every word written and compared; a minimum
// of two waits per word whatever the speed box says.
TEST_F(PicCalibrationTest, RoundTripOnA16F628A) {
  TP16f628a1 w;
  Start(w, "P16F628A 1 #10,60,00,00 fla=2048 ee=128 cfg=0 pkg=18");
  EXPECT_EQ(w.Package->text().toStdString(), "封装：DIP18");
  w.SpeedBox->setEditText("Slow");
  w.ProgramWord(0x0100);
  EXPECT_EQ(Count(Trace(), "1a"), 2);
  Start(w, "P16F628A 1 #10,60,00,00 fla=2048 ee=128 dly=3 cfg=0 pkg=18");
  auto chip = Insert(w, "16f628a");
  Image(2048);
  for (int k = 0; k < 128; ++k) DataBuffer[0x4200 + k] = static_cast<unsigned char>(k);
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Achieved");
  ExpectImageIn(*chip, 2048);
  EXPECT_EQ(chip->eeprom[77], 77);
  EXPECT_EQ(chip->failedCycles, 0);
}

// 20-pin 16F690 on the 14-pin bitstream with its own diagram; self-timed
// bulk erases; auto-run.
TEST_F(PicCalibrationTest, RoundTripOnA16F690) {
  auto modal = Diagrams(1);
  TP12f16f6xx1 w;
  Start(w, "PIC12F6XX 1 #14,00,00,00 fla=4096 ee=256 dly=3 cfg=1 pkg=20");
  EXPECT_EQ(modal.shown, 1);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/pic16dip14.bit");
  EXPECT_EQ(w.ConfigBoxes[12]->text().toStdString(), "WURE");
  auto chip = Insert(w, "16f690");
  chip->program[4095] = 0;
  chip->eeprom[9] = 0;
  Image(4096);
  for (int k = 0; k < 256; ++k) DataBuffer[0x4200 + k] = 0xFF;
  w.EraseClick();
  EXPECT_EQ(From("31 09", 3), (std::vector<std::string>{"31 09", "1b", "1b"}));
  EXPECT_EQ(chip->program[4095], 0x3FFF);
  EXPECT_EQ(chip->eeprom[9], 0xFF);
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Achieved");
  ExpectImageIn(*chip, 4096);
  EXPECT_EQ(chip->failedCycles, 0);
}

// "Quick Programe" halves the waits: 1 gives none, 5 gives two.
TEST_F(PicCalibrationTest, QuickProgramHalvesTheWaits) {
  auto modal = Diagrams(2);
  TP12f16f6xx1 w;
  for (const auto& [entry, waits] : {std::pair{"PIC12F6XX 1 fla=2048 dly=1 pkg=14", 0},
                                     std::pair{"PIC12F6XX 1 fla=2048 dly=5 pkg=14", 2}}) {
    Start(w, entry);
    w.CheckBox17->setChecked(true);
    w.ProgramWord(0);
    EXPECT_EQ(Count(Trace(), "1a"), waits) << entry;
    vp->ClearTrace();
  }
}

}  // namespace
