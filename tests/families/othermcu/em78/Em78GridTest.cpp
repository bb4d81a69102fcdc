// The EM78 windows with a configuration-bit grid (EMC78P153, EMC78P458):
// their program-mode recipes, the grid and its words, the ".c48" file, the
// round trips and auto-run.
#include <QCheckBox>
#include <QTableWidget>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "families/othermcu/em78/Em78WindowSupport.h"
#include "families/othermcu/em78/Em78p153.h"
#include "families/othermcu/em78/Em78p458.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "platform/Dialogs.h"

namespace {

using test::Line1D;
using test::Texts;

class Em78GridTest : public test::Em78WindowTest {
 protected:
  static void SetCell(TEm78GridFrame& w, int row, const char* text) { w.StringGrid1->item(row, 1)->setText(text); }
  static std::string Cell(TEm78GridFrame& w, int row) { return w.StringGrid1->item(row, 1)->text().toStdString(); }
};

TEST_F(Em78GridTest, Em78p153ProgramModeStream) {
  for (bool config : {false, true}) {
    SCOPED_TRACE(config);
    TEm78p153x w;
    StartRow(w, 1);
    w.EnterProgramMode(config);
    EXPECT_EQ(Trace(), test::Join({{Line1D(4, 1), Line1D(3, 1), Line1D(5, 1), Line1D(6, 0), Line1D(2, 0), Line1D(1, 0)},
                                   test::VccPinTexts(11),
                                   {Line1D(2, 0), Line1D(1, 0), Line1D(6, 0), Line1D(2, config)},
                                   test::VppPinTexts(14),
                                   {"1b", Line1D(1, 0), Line1D(6, 0)},
                                   test::NextAddress1D()}));
  }
}

// The settling wait before VPP by programmer model: 15 ms on a 3800, 10 ms
// on a 3900 and later, none before.
TEST_F(Em78GridTest, Em78p458ProgramModeStreamByModel) {
  struct Case {
    int model, waits;
  } cases[] = {{3800, 15}, {3900, 10}, {3500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    TEm78p458x w;
    StartRow(w, 1);
    Ep3->ProgrammerModel = c.model;
    w.EnterProgramMode(true);
    Texts expected = test::Join({test::GndPinTexts(0),
                                 {"1b", Line1D(4, 0), Line1D(3, 1), Line1D(5, 1), Line1D(6, 0), Line1D(2, 0),
                                  Line1D(1, 0), Line1D(2, 0), Line1D(6, 0)},
                                 test::VccPinTexts(26), test::GndPinTexts(15), {Line1D(1, 1)}});
    expected.insert(expected.end(), static_cast<std::size_t>(c.waits), "1a");
    expected = test::Join({expected, test::VppPinTexts(22), Texts(10, "1a"), test::NextAddress1D(),
                           {Line1D(1, 0), Line1D(5, 0)}});
    EXPECT_EQ(Trace(), expected);
    Ep3->ProgrammerModel = 3900;
  }
}

TEST_F(Em78GridTest, GridBuildsTheWords) {
  TEm78p153x w153;
  StartRow(w153, 1);
  EXPECT_EQ(placePictures, 1);
  EXPECT_EQ(w153.ConfigWord, 0xFFFF);
  EXPECT_EQ(MsgText(w153), "Config = ffff");
  TEm78p458x w458;
  StartRow(w458, 1);
  EXPECT_EQ(static_cast<unsigned>(w458.ConfigWord), 0xFFFFFFFFu);
  EXPECT_EQ(MsgText(w458), "R1 = ffff,  R2 = ffff");
  // Only row 9 ("CS(加密)") at 0.
  w153.StringGrid1Click(9, 1);
  EXPECT_EQ(Cell(w153, 9), "0");
  EXPECT_EQ(w153.ConfigWord, 0xFDFF);
  // A second click restores the cell; a cell holding "-1" becomes "0".
  w153.StringGrid1Click(9, 1);
  EXPECT_EQ(w153.ConfigWord, 0xFFFF);
  SetCell(w458, 20, "-1");
  w458.StringGrid1Click(20, 1);
  EXPECT_EQ(Cell(w458, 20), "0");
  EXPECT_EQ(MsgText(w458), "R1 = ffff,  R2 = ffef");
  w458.StringGrid1Click(20, 0);  // the name column is no cell to toggle
  EXPECT_EQ(Cell(w458, 20), "0");
}

// The configuration words in the chip: all "1" writes 0x1FFF twice; row 9 at
// "0" writes 0x1F7F as the second word of the EM78P153.
TEST_F(Em78GridTest, ConfigWritesAndReadCon) {
  {
    TEm78p153x w;
    StartRow(w, 1);
    auto chip = Insert("em78p153");
    w.WtConfigClick();
    EXPECT_EQ(MsgText(w), "终止");
    EXPECT_EQ(chip->config, (std::vector<std::uint16_t>{0x1FFF, 0x1FFF, sim::kEm78p153IdWord}));
    w.StringGrid1Click(9, 1);
    w.StringGrid1Click(0, 1);
    vp->ClearSocket();
    chip = Insert("em78p153");
    w.WtConfigClick();
    EXPECT_EQ(chip->config[0], 0x1FFE);
    EXPECT_EQ(chip->config[1], 0x1F7F);
    w.RdConfigClick();
    EXPECT_EQ(MsgText(w), QString::asprintf("R1=1ffe   R2=1f7f   ID=%04x", sim::kEm78p153IdWord).toStdString());
    EXPECT_EQ(Cell(w, 9), "0");  // the grid is not changed by the read
  }
  TEm78p458x w;
  StartRow(w, 1);
  auto chip = Insert("em78p458");
  w.StringGrid1Click(9, 1);   // PTB: R1 bit 9
  w.StringGrid1Click(21, 1);  // VOF10: R2 bit 5
  w.WtConfigClick();
  EXPECT_EQ(chip->config[0], 0x1DFF);
  EXPECT_EQ(chip->config[1], 0x1FDF);
  w.RdConfigClick();
  EXPECT_EQ(MsgText(w), "R1=1dff   R2=1fdf ");
}

TEST_F(Em78GridTest, RoundTripsOnBothParts) {
  struct Case {
    bool p458;
    int row;
    const char* part;
    int words;
  } cases[] = {{false, 1, "em78p153", 512}, {true, 1, "em78p458", 4096}, {true, 2, "em78p459", 4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    vp->ClearSocket();
    std::unique_ptr<TEm78GridFrame> w;
    if (c.p458)
      w = std::make_unique<TEm78p458x>();
    else
      w = std::make_unique<TEm78p153x>();
    StartRow(*w, c.row);
    auto chip = Insert(c.part);
    settings.detectPins = true;
    w->BlankClick();
    EXPECT_EQ(MsgText(*w), "OK");
    Image(c.words, 3);
    w->WriteClick();
    EXPECT_EQ(MsgText(*w), "OK");
    EXPECT_TRUE(ChipHoldsImage(*chip, c.words));
    w->VerifyClick();
    EXPECT_EQ(MsgText(*w), "OK");
    const std::vector<unsigned char> file(DataBuffer, DataBuffer + 2 * c.words);
    std::fill(DataBuffer, DataBuffer + 2 * c.words, 0);
    w->ReadToFileClick();
    EXPECT_EQ(MsgText(*w), "OK");
    for (int i = 0; i < 2 * c.words; ++i)
      ASSERT_EQ(DataBuffer[i], i % 2 ? file[static_cast<std::size_t>(i)] & 0x1F : file[static_cast<std::size_t>(i)]) << i;
    chip->program[7] &= 0x1F00;
    w->VerifyClick();
    EXPECT_EQ(MsgText(*w), "Verify error!");
    EXPECT_EQ(OpAbort, 1);
    w->BlankClick();
    EXPECT_EQ(MsgText(*w), c.p458 ? "Error of code!" : "Code error");
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VccMv(), c.p458 ? 4400 : 5000);
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

// A chip missing from the socket: the contact check refuses, nothing runs.
TEST_F(Em78GridTest, ContactCheckOpensEveryOperation) {
  TEm78p153x w;
  StartRow(w, 1);
  settings.detectPins = true;
  w.WriteClick();
  EXPECT_EQ(dialogs.LastText(), "No chip placed!\n");
  EXPECT_EQ(OpAbort, 1);
  const Texts trace = Trace();
  EXPECT_EQ(test::Count(trace, Line1D(5, 1)), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(Em78GridTest, C48FileOfTheGrid) {
  // 32 zero bytes after the form's name: every cell "0"; written back alike.
  const std::string zeros = std::string("Em78p458x\n") + std::string(32, '\0');
  WriteFile("noname.c48", zeros);
  {
    TEm78p458x w;
    for (int r = 0; r < 32; ++r) ASSERT_EQ(Cell(w, r), "0") << r;
    w.OnClose();
    EXPECT_EQ(ReadFile("noname.c48"), zeros);
  }
  // Cut short, or a name line without its end, or another form's name: the
  // grid keeps "1" everywhere, so Config programs no bit the user never chose.
  for (const std::string& bad : {std::string("Em78p458x\n") + std::string(10, '\0'), std::string("Em78p458x"),
                                 std::string("P16cxxx1\n") + std::string(32, '\0')}) {
    WriteFile("noname.c48", bad);
    TEm78p458x w;
    for (int r = 0; r < 32; ++r) ASSERT_EQ(Cell(w, r), "1") << r;
    StartRow(w, 1);
    auto chip = Insert("em78p458");
    w.WtConfigClick();
    EXPECT_EQ(chip->config[0], 0x1FFF);
    vp->ClearSocket();
  }
}

// The EM78P153 writes its word into ".EMC" at close and does not read it back.
TEST_F(Em78GridTest, Em78p153WritesEmcAtCloseOnly) {
  WriteFile("noname.EMC", std::string("\x00\x00", 2));
  TEm78p153x w;
  StartRow(w, 1);
  EXPECT_EQ(w.ConfigWord, 0xFFFF);
  w.StringGrid1Click(9, 1);
  w.OnClose();
  EXPECT_EQ(ReadFile("noname.EMC"), std::string("\xfd\xff", 2));
}

// A ".EMC" file beside the buffer's file, found as the window opens: the
// window says the word it holds. Without the file the form's text stays.
TEST_F(Em78GridTest, Em78p153ShowsItsWordWhenItsEmcFileIsFoundAtOpening) {
  {
    TEm78p153x w;
    EXPECT_EQ(MsgText(w), "Info");
  }
  WriteFile("noname.EMC", std::string("\x12\x34", 2));
  TEm78p153x w;
  EXPECT_EQ(MsgText(w), QString::asprintf("Config = %04x", w.ConfigWord).toStdString());
}

// The EM78P458 runs its first pass at once and waits after each good one;
// every good chip is counted when its pass ends.
TEST_F(Em78GridTest, Em78p458AutoRunCountsEachChip) {
  new TMainForm;
  TEm78p458x w;
  StartRow(w, 1);
  MainForm->FileName = "prog.cds";
  auto chip = Insert("em78p458");
  Image(4096, 6);
  settings.autoRun = true;
  settings.answers = {1, 0};
  std::vector<std::string> countsAtWait;
  settings.onWait = [&] {
    countsAtWait.push_back(MainForm->Edit1->text().toStdString());
    chip->program.assign(4096, 0x1FFF);
    chip->config = {0x1FFF, 0x1FFF};
  };
  w.Button2Click();
  EXPECT_EQ(settings.waits, 2);
  EXPECT_EQ(countsAtWait, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(MainForm->Edit1->text(), "2");
  EXPECT_EQ(MsgText(w), "Achieved");
  // "Auto run" off: one pass, then "Achieved".
  settings.autoRun = false;
  settings.waits = 0;
  settings.onWait = nullptr;
  chip->program.assign(4096, 0x1FFF);
  chip->config = {0x1FFF, 0x1FFF};
  w.Button2Click();
  EXPECT_EQ(settings.waits, 0);
  EXPECT_EQ(MainForm->Edit1->text(), "3");
}

TEST_F(Em78GridTest, Em78p153AutoRunAndTheCdsRefusal) {
  new TMainForm;
  TEm78p153x w;
  StartRow(w, 1);
  auto chip = Insert("em78p153");
  Image(512, 2);
  // No to the question: the pass ends, the configuration stays unwritten.
  dialogs.answers = {platform::mrNo};
  w.Button2Click();
  EXPECT_EQ(chip->config[0], 0x1FFF);
  EXPECT_EQ(MainForm->Edit1->text(), "0");
  EXPECT_EQ(dialogs.LastText(), "文件后缀不是“*.CDS”\n烧写以后可能不能运行!\n继续烧写吗？\n");
  // Auto-run: wait, pass, wait, pass, wait (ended).
  MainForm->FileName = "prog.CDS";
  settings.autoRun = true;
  settings.answers = {1, 1, 0};
  settings.onWait = [&] {
    chip->program.assign(512, 0x1FFF);
    chip->config = {0x1FFF, 0x1FFF, sim::kEm78p153IdWord};
  };
  w.Button2Click();
  EXPECT_EQ(settings.waits, 3);
  EXPECT_EQ(MainForm->Edit1->text(), "2");
  EXPECT_EQ(MsgText(w), "Achieved!");
}

}  // namespace
