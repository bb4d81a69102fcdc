// TP16f882n: the three configuration words as grid bits, the clicks and
// their explanations, the factory calibration at 0x2009 kept by a
// configuration write that did not read it, and a round trip on a 16F882.
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "buffer/FileWin.h"
#include "families/pic/catalogue/calibration/P16f882.h"
#include "families/pic/PicWindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"

namespace {

const char* const k882 = "PIC16F882 3 #20,00,00,00 fla=2048 ee=128 cfg=0 pkg=28";

class P16f882Test : public test::PicWindowTest {
 protected:
  static std::string Cell(const TP16f882n& w, int row, int column) {
    return w.StringGrid1->item(row, column)->text().toStdString();
  }
};

TEST_F(P16f882Test, StartMarksNamedBitsAndHeaders) {
  TP16f882n w;
  EXPECT_EQ(Cell(w, 1, 1), "");  // no option file: empty cells
  Start(w, k882);
  EXPECT_EQ(Cell(w, 0, 1), "13");
  EXPECT_EQ(Cell(w, 0, 14), "0");
  EXPECT_EQ(Cell(w, 2, 0), "2008h:");
  EXPECT_EQ(Cell(w, 1, 1), "1");   // DEBUG
  EXPECT_EQ(Cell(w, 2, 1), "");    // "-" left alone
  EXPECT_EQ(Cell(w, 3, 1), "1");   // the long dash is a name
  EXPECT_EQ(FileWin->LastAddress, 0x4280);
  EXPECT_EQ(vp->VppMv(), 12700);
}

TEST_F(P16f882Test, ReadShowsTheThreeWordsInTheGrid) {
  TP16f882n w;
  Start(w, k882);
  auto chip = Insert(w, "16f882");
  chip->config[7] = 0x2FF4;
  chip->config[8] = 0x3FFF;
  chip->config[9] = 0x1AB3;
  w.RdConfigClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "2ff4,3fff,1ab3,");
  EXPECT_EQ(Cell(w, 1, 1), "1");   // bit 13 of 0x2FF4
  EXPECT_EQ(Cell(w, 1, 2), "0");   // bit 12
  EXPECT_EQ(Cell(w, 1, 14), "0");  // bit 0
  EXPECT_EQ(Cell(w, 3, 14), "1");
  EXPECT_EQ(w.ConfigWord, 0x2FF4);
  EXPECT_EQ(w.Edit2->text().toStdString(), "2000");
}

TEST_F(P16f882Test, ClicksToggleAndExplain) {
  TP16f882n w;
  Start(w, k882);
  w.StringGrid1Click(1, 8);  // CP, "1" -> "0"
  EXPECT_EQ(Cell(w, 1, 8), "0");
  EXPECT_EQ(w.ConfigMsg->text().toStdString(), "CP=0,lock");
  w.StringGrid1Click(1, 8);
  EXPECT_EQ(w.ConfigMsg->text().toStdString(), "CP=1,unlock!");
  w.StringGrid1Click(1, 11);  // WDTEN
  EXPECT_EQ(w.ConfigMsg->text().toStdString(), "WDTEN = 0");
  // An unnamed bit: "no used", blanked, and always written as 1.
  w.StringGrid1->item(2, 1)->setText("0");
  w.StringGrid1Click(2, 1);
  EXPECT_EQ(w.ConfigMsg->text().toStdString(), "no used");
  EXPECT_EQ(Cell(w, 2, 1), " ");
  w.StringGrid1->item(2, 2)->setText("0");
  w.GridToConfigWords();
  EXPECT_EQ(w.ConfigWords[0], 0x3FF7);  // WDTEN 0
  EXPECT_EQ(w.ConfigWords[1], 0x3FFF);
}

// A configuration write without a read keeps the chip's calibration; after
// a read the grid's row 2009h is written as shown.
TEST_F(P16f882Test, ConfigWriteKeepsTheCalibrationUntilRead) {
  TP16f882n w;
  Start(w, k882);
  auto chip = Insert(w, "16f882");
  w.StringGrid1Click(1, 8);  // CP on
  w.WtConfigClick();
  EXPECT_EQ(chip->config[9], 0x1AB3);
  EXPECT_EQ(chip->ConfigWord(), 0x3FBF);
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  w.RdConfigClick();
  w.StringGrid1Click(3, 14);  // BOR0
  w.WtConfigClick();
  EXPECT_EQ(chip->config[9], 0x1AB2);
}

TEST_F(P16f882Test, RoundTripOnA16F882) {
  TP16f882n w;
  Start(w, k882);
  auto chip = Insert(w, "16f882");
  chip->program[10] = 0;
  chip->eeprom[1] = 0;
  for (int i = 0; i < 2048; ++i) PutWord(i, (i * 29 + 1) & 0x3FFF);
  for (int k = 0; k < 128; ++k) DataBuffer[0x4200 + k] = static_cast<unsigned char>(k + 9);
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Compiled");
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(chip->program[static_cast<std::size_t>(i)], (i * 29 + 1) & 0x3FFF) << i;
  EXPECT_EQ(chip->eeprom[100], 109);
  EXPECT_EQ(chip->config[9], 0x1AB3);
  EXPECT_EQ(chip->failedCycles, 0);
  // Two waits per word at least, End Programming before the increment (the
  // power-down's own pause goes out first).
  UsbFlush();
  vp->ClearTrace();
  w.ProgramWord(0x0001);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"33 02 02 00", "31 08", "1a", "1a", "31 0a", "31 06"}));
}

}  // namespace
