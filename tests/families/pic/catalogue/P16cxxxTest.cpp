// TP16cxxx1: the configuration grid, the two-pass package with its own
// contact mask, the ".c48" file, the read that only shows, and a round trip
// on a 16C711 that cannot be programmed twice.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "buffer/FileWin.h"
#include "families/pic/catalogue/Pic16cxxx.h"
#include "families/pic/PicWindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "support/ModalScript.h"

namespace {

const char* const k711 = "P16CXXX 7 fla=1024 cfg=2 pkg=18";

class P16cxxxTest : public test::PicWindowTest {
 protected:
  static void SetCell(TP16cxxx1& w, int row, const char* text) { w.StringGrid1->item(row, 1)->setText(text); }
};

TEST_F(P16cxxxTest, GridBitsMakeTheWord) {
  TP16cxxx1 w;
  Start(w, k711);
  SetCell(w, 2, "0");
  EXPECT_TRUE(w.BoxesToConfigWord());
  EXPECT_EQ(w.ConfigWord, 0xFFFB);
  EXPECT_EQ(w.Msg->text().toStdString(), "Config = fffb");
  w.StringGrid1Click(5, 1);
  w.StringGrid1Click(5, 1);
  EXPECT_EQ(w.StringGrid1->item(5, 1)->text().toStdString(), "1");
  EXPECT_EQ(w.StringGrid1->item(6, 0)->text().toStdString(), "BODEN");
}

// Every package sets the window's mask, so none stays from an earlier one.
TEST_F(P16cxxxTest, PackagesSetBitstreamsPinsAndMask) {
  TP16cxxx1 w;
  Start(w, "P16CXXX 12 fla=2048 pkg=28");
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/pic16dip28.bit");
  EXPECT_EQ(w.PackageMask, 0x3'FFFFFF80ull);
  EXPECT_EQ(w.Row().VppPin, 7);
  test::ModalScript modal({[](QDialog* d) { d->accept(); }});
  Start(w, "P16CXXX 1 fla=2048 pkg=44");
  EXPECT_EQ(modal.shown, 1);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/pic18plcc44.bit");
  EXPECT_EQ(w.PackageMask, 0u);
  EXPECT_EQ(w.Row().VccPin, 11);
  EXPECT_EQ(vp->VppMv(), 12000);
  EXPECT_EQ(FileWin->LastAddress, 4095);
}

TEST_F(P16cxxxTest, OptionFileWithItsNameLine) {
  WriteFile("noname.c48", std::string("P16cxxx1\r\n") + std::string("\1\0\1\1\1\1\1\1\1\1\1\1\1\1\1\0", 16));
  {
    TP16cxxx1 w;
    EXPECT_EQ(w.StringGrid1->item(1, 1)->text().toStdString(), "0");
    EXPECT_EQ(w.StringGrid1->item(15, 1)->text().toStdString(), "0");
    w.StringGrid1->item(1, 1)->setText("1");
    w.OnClose();
  }
  EXPECT_EQ(ReadFile(appDir + "noname.c48"),
            std::string("P16cxxx1\n") + std::string("\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\0", 16));
  WriteFile("noname.c48", std::string("P16f630x\n") + std::string(16, '\0'));
  TP16cxxx1 other;
  EXPECT_EQ(other.StringGrid1->item(0, 1)->text().toStdString(), "1");
}

// Closing switches the supplies off before the grid is kept, as every other
// window does: a chip left in the socket is not left at 12 V.
TEST_F(P16cxxxTest, ClosingSwitchesTheSuppliesOff) {
  TP16cxxx1 w;
  Start(w, k711);
  ASSERT_EQ(vp->VppMv(), 12000);
  ASSERT_EQ(vp->VccMv(), 5000);
  w.OnClose();
  UsbFlush();
  EXPECT_EQ(vp->VppMv(), 0);
  EXPECT_EQ(vp->VccMv(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(ReadFile(appDir + "noname.c48").substr(0, 9), "P16cxxx1\n");
}

TEST_F(P16cxxxTest, ReadConfigOnlyShows) {
  TP16cxxx1 w;
  Start(w, k711);
  Insert(w, "16c711");
  SetCell(w, 0, "0");
  w.RdConfigClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "Config:3fff, user ID:ffff");
  EXPECT_EQ(w.StringGrid1->item(0, 1)->text().toStdString(), "0");
  EXPECT_TRUE(w.RdConfig->isEnabled());
}

TEST_F(P16cxxxTest, RoundTripOnA16C711) {
  TP16cxxx1 w;
  Start(w, k711);
  auto chip = Insert(w, "16c711");
  std::fill(DataBuffer, DataBuffer + 2048, 0xFF);
  for (int i = 0; i < 1024; i += 3) PutWord(i, (i * 7) & 0x3FFF);
  SetCell(w, 4, "0");  // CP0
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Achieved");
  for (int i = 0; i < 1024; ++i)
    ASSERT_EQ(chip->program[static_cast<std::size_t>(i)], i % 3 == 0 ? (i * 7) & 0x3FFF : 0x3FFF) << i;
  EXPECT_EQ(chip->ConfigWord(), 0x3FEF);
  // Programmed words do not come back: a second Program fails its Verify.
  for (int i = 0; i < 1024; ++i) PutWord(i, 0x3FFF);
  w.WriteClick();
  w.VerifyClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "Verify error!");
  EXPECT_EQ(OpAbort, 1);
}

}  // namespace
