// TP16c6x: the OTP word with its pulse count, packages, the configuration
// word, the serial value, and a PIC16C62 that programs once and not again.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/pic/P16c61.h"
#include "families/pic/PicWindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"

namespace {

// Fixture that builds a fresh TP16c6x for each test and replaces its Random with a lambda
// returning nextRandom, so serial-value tests can choose the random part of the number.
class P16c6xTest : public test::PicWindowTest {
 protected:
  void SetUp() override {
    PicWindowTest::SetUp();
    w = std::make_unique<TP16c6x>();
    w->Random = [this] { return nextRandom; };
  }
  // The window is released before the base tear-down runs, so it is gone before the shared
  // programmer state is torn down.
  void TearDown() override {
    w.reset();
    PicWindowTest::TearDown();
  }
  std::unique_ptr<TP16c6x> w;
  int nextRandom = 0;
};

// Looks the family up by key and checks that the registry built a TP16c6x with 17 rows and a
// hidden SN button; the registry's windows are destroyed at the end.
TEST_F(P16c6xTest, RegisteredWithSeventeenRows) {
  TFamilyForm* form = FamilyWindowFor("P16C61");
  ASSERT_NE(dynamic_cast<TP16c6x*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 17);
  EXPECT_FALSE(static_cast<TP16c6x*>(form)->SN->isVisibleTo(form));
  DestroyFamilyWindows();
}

TEST_F(P16c6xTest, PackageDecidesBitstreamLabelAndMask) {
  struct Case {
    const char* entry;
    const char* label;
    const char* bits;
    std::uint64_t mask;
  };
  // Each package entry picks its own label and bitstream file.
  for (const Case& c : {Case{"P16C61 16", "PKG:DIP40", "pic16dip40c.bit", 0xFF'FFFFFFFFull},
                        Case{"P16C61 12", "PKG:DIP28", "pic16dip28c.bit", 0x3'FFFFFF80ull},
                        Case{"P16C61 8", "PKG:DIP18", "pic16dip18c.bit", 0x1FFFF800ull}}) {
    Start(*w, c.entry);
    EXPECT_EQ(w->Package->text().toStdString(), c.label);
    EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/" + c.bits);
    // Pin detection is switched on only around the blank check and switched off again, so later
    // operations in the loop run without it.
    settings.detectPins = true;
    w->BlankClick();  // the contact check measures the package's pins
    settings.detectPins = false;
    EXPECT_EQ(vp->VppMv(), 12000);
  }
  // Checked only once, after the last start in the loop.
  EXPECT_EQ(FileWin->LastAddress, 0x7FF);
}

TEST_F(P16c6xTest, ProgramWordPulsesBySpeed) {
  Start(*w, "P16C61 12");
  for (int speed = 0; speed < 3; ++speed) {
    vp->ClearTrace();
    w->RadioGroup2->SetItemIndex(speed);
    w->ProgramWord(0x3FFF);
    // The load carries the word shifted left one bit, low byte first: 0x3FFF << 1 = 0x7FFE, sent
    // as fe 7f.
    std::vector<std::string> want = {"33 02 fe 7f", "31 08"};
    // Speed index k sends k + 1 pulse commands, so speed 2 sends three "19"s between "31 08" and
    // "31 0e".
    for (int k = 0; k <= speed; ++k) want.push_back("19");
    want.push_back("31 0e");
    want.push_back("31 06");
    EXPECT_EQ(Trace(), want) << speed;
  }
}

TEST_F(P16c6xTest, ConfigWordTable) {
  w->CheckBox1->setChecked(true);
  for (QCheckBox* b : {w->CheckBox2, w->CheckBox3, w->CheckBox4}) b->setChecked(false);
  w->RadioGroup1->SetItemIndex(0);
  w->Radio1Click();
  EXPECT_EQ(w->ConfigWord, 0x0008);
  w->CheckBox1->setChecked(false);
  w->RadioGroup1->SetItemIndex(3);
  w->Radio1Click();
  EXPECT_EQ(w->ConfigWord, 0x3FBB);
  // 0x9F is 1001 1111 in binary, so bits 5-4 are 01, and that checks CheckBox1.
  w->ConfigWord = 0x3F9F;  // bits 5-4 = 01
  w->ConfigWordToBoxes();
  EXPECT_TRUE(w->CheckBox1->isChecked());
}

// An entry ending in "#01,00,00,00" disables the BODEN box, and its bit 0x40 stays at 1 even when
// the box is unchecked.
TEST_F(P16c6xTest, DisabledBodenLeavesItsBitUnprogrammed) {
  Start(*w, "P16C61 8 #01,00,00,00");
  EXPECT_FALSE(w->CheckBox4->isEnabled());
  w->CheckBox4->setChecked(false);
  w->CheckBox1->setChecked(false);
  w->Radio1Click();
  EXPECT_EQ(w->ConfigWord & 0x40, 0x40);
}

// With nextRandom at 0 the value is 0 x 0 + 1234 = 0x000004D2, written low byte first into the low
// byte of four words at 256, 258, 260 and 262.
TEST_F(P16c6xTest, SerialValueGoesIntoFourLowBytes) {
  Start(*w, "P16C61 12 add=256");
  nextRandom = 0;
  w->SNClick();
  EXPECT_EQ(DataBuffer[256], 0xD2);
  EXPECT_EQ(DataBuffer[258], 0x04);
  EXPECT_EQ(DataBuffer[260], 0x00);
  EXPECT_EQ(DataBuffer[262], 0x00);
  EXPECT_EQ(DataBuffer[257], 0xFF);  // the high bytes stay
  nextRandom = 0x7FFE;  // 32766 x 32766 + 1234 = 0x3FFE04D6
  w->SNClick();
  EXPECT_EQ(DataBuffer[256], 0xD6);
  EXPECT_EQ(DataBuffer[258], 0x04);
  EXPECT_EQ(DataBuffer[260], 0xFE);
  EXPECT_EQ(DataBuffer[262], 0x3F);
}

TEST_F(P16c6xTest, SerialValueNeedsAnAddressInsideTheBuffer) {
  // No address, add=0, and any address whose fourth byte (add + 6) would fall past the buffer are
  // all refused, and the marked bytes at both ends stay untouched.
  for (const std::string entry : {"P16C61 12", "P16C61 12 add=0", "P16C61 12 add=8388604", "P16C61 12 add=9000000"}) {
    Start(*w, entry);
    std::fill(DataBuffer + DataBufferSize - 16, DataBuffer + DataBufferSize, 0xEE);
    DataBuffer[0] = 0xEE;
    nextRandom = 5;
    w->SNClick();
    EXPECT_EQ(DataBuffer[0], 0xEE) << entry;
    for (int i = DataBufferSize - 16; i < DataBufferSize; ++i) ASSERT_EQ(DataBuffer[i], 0xEE) << entry;
  }
  Start(*w, "P16C61 12 add=8388603");  // add + 6 is the last byte
  nextRandom = 0;
  w->SNClick();
  EXPECT_EQ(DataBuffer[DataBufferSize - 1], 0x00);
  EXPECT_EQ(DataBuffer[8388603], 0xD2);
}

TEST_F(P16c6xTest, OtpPartProgramsOnceAndCannotBeReprogrammed) {
  Start(*w, "P16C61 12 #01,00,00,00 add=16");
  auto chip = Insert(*w, "16c62");
  for (int i = 0; i < 2048; ++i) PutWord(i, 0x2800 | (i & 0x7FF));
  nextRandom = 0;
  w->Edit1->setText("5a5a");
  w->CheckBox1->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(w->Msg->text().toStdString(), "Achieved!");
  // Word 8 held 0x2808 in the image, and only its low byte was replaced by the serial value's
  // 0xD2.
  EXPECT_EQ(chip->program[8], 0x2800 | 0xD2);  // the serial value's low byte at add = 16
  EXPECT_EQ(chip->program[100], 0x2800 | 100);
  EXPECT_EQ(chip->ConfigWord(), 0x004D);  // XT, WTD, PWRTE off, protected, BODEN
  EXPECT_EQ(chip->config[0], 0x05);

  // A second image cannot set bits that are programmed: Blank and Verify say so.
  w->BlankClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "CONFIG error!");
  EXPECT_EQ(OpAbort, 1);
  for (int i = 0; i < 2048; ++i) PutWord(i, 0x3FFF);
  // Programming reports OK, yet the chip keeps the words it already had.
  w->WriteClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  EXPECT_EQ(chip->program[100], 0x2800 | 100);
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Error!");
  // The first difference is at address 0.
  EXPECT_EQ(w->Edit6->text().toStdString(), "0000");
}

TEST_F(P16c6xTest, VerifyFourPointFiveIsFiveVolts) {
  Start(*w, "P16C61 8");
  Insert(*w, "16c61");
  std::fill(DataBuffer, DataBuffer + 0x800, 0xFF);
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  // The supply command carries 50 (5.0 V) and never 45 (4.5 V), in the same form as the 3.3 V
  // reads in the P16c8x tests.
  EXPECT_EQ(Count(Trace(), "0e 13 2d 00"), 0);
  EXPECT_GE(Count(Trace(), "0e 13 32 00"), 1);
}

}  // namespace
