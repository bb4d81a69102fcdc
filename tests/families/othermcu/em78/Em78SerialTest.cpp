// The EM78 serial windows (EMC78P156E, EMC78P447): the word protocol on
// register 0x1D, the chip set-up, the configuration word and its controls,
// the ".EMC" file, Run and the ".CDS" question, on the virtual chip.
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "families/othermcu/em78/Em78WindowSupport.h"
#include "families/othermcu/em78/Em78p156e.h"
#include "families/othermcu/em78/Em78p447x.h"
#include "link/LinkGlobals.h"
#include "platform/Dialogs.h"

namespace {

using test::Texts;

class Em78SerialTest : public test::Em78WindowTest {};

TEST_F(Em78SerialTest, WordProtocolStreams) {
  TEm78p156 w;
  StartRow(w, 1);
  w.NextAddress();
  EXPECT_EQ(Trace(), test::NextAddress1D());
  vp->ClearTrace();
  w.WriteWord(0x1ABC);
  EXPECT_EQ(Trace(), test::Join({{"35 d5 05", "35 bc 08", test::Line1D(3, 0), "19", test::Line1D(3, 1)},
                                 test::NextAddress1D()}));
  vp->ClearTrace();
  w.ReadWord();
  EXPECT_EQ(Trace(), test::Join({{test::Line1D(5, 0), "36 05", "36 08", test::Line1D(5, 1)}, test::NextAddress1D()}));
}

// A 28-pin row (VCC pin 8) opens every area with two address steps.
TEST_F(Em78SerialTest, ProgramModeAndAreaStreams) {
  struct Case {
    int row, vpp, vcc, gnd;
    bool config;
    int steps;
  } cases[] = {{1, 15, 25, 16, false, 1}, {1, 15, 25, 16, true, 1}, {7, 34, 8, 10, false, 2}, {7, 34, 8, 10, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << (c.config ? " config" : " program"));
    TEm78p156 w;
    StartRow(w, c.row);
    w.Open(c.config);
    Texts expected = test::Join({test::VccLevelTexts(5000), test::VppLevelTexts(12000), test::GndPinTexts(c.gnd),
                                 test::VccPinTexts(c.vcc),
                                 {test::Line1D(3, 1), test::Line1D(5, 0), test::Line1D(6, 0), test::Line1D(2, 0),
                                  test::Line1D(1, 0)},
                                 {test::Line1D(5, 1), test::Line1D(4, 0), test::Line1D(4, 1), test::Line1D(2, 0),
                                  test::Line1D(1, 0), test::Line1D(6, c.config)},
                                 test::VppPinTexts(c.vpp),
                                 {"1b", "1b"}});
    for (int k = 0; k < c.steps; ++k) expected = test::Join({expected, test::NextAddress1D()});
    EXPECT_EQ(Trace(), expected);
  }
}

// Program memory and configuration word round trips on each part the
// windows name, the odd bytes of the file carrying bits 15-13 that are no
// bits of the chip.
TEST_F(Em78SerialTest, ProgramVerifyReadAndConfigRoundTrips) {
  struct Case {
    bool p447;
    int row;
    const char* part;
    int words;
  } cases[] = {{false, 1, "em78p156", 1024}, {false, 2, "em78p256", 2048}, {false, 3, "em78p456", 4096},
               {false, 7, "em78p447", 4096}, {true, 2, "em78p247", 2048},  {true, 4, "em78p447", 4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    vp->ClearSocket();
    std::unique_ptr<TEm78SerialFrame> w;
    if (c.p447)
      w = std::make_unique<TEm78p447>();
    else
      w = std::make_unique<TEm78p156>();
    StartRow(*w, c.row);
    auto chip = Insert(c.part);
    w->BlankClick();
    EXPECT_EQ(MsgText(*w), "OK");
    Image(c.words, c.row);
    DataBuffer[1] = 0xE5;
    w->WriteClick();
    EXPECT_EQ(MsgText(*w), "OK");
    EXPECT_EQ(chip->program[0] >> 8, 0x05);
    EXPECT_TRUE(ChipHoldsImage(*chip, c.words));
    EXPECT_EQ(chip->shortPulses, 0);
    w->VerifyClick();
    EXPECT_EQ(MsgText(*w), "OK");
    EXPECT_EQ(OpAbort, 0);
    const std::vector<unsigned char> file(DataBuffer, DataBuffer + 2 * c.words);
    std::fill(DataBuffer, DataBuffer + 2 * c.words, 0);
    w->ReadToFileClick();
    EXPECT_EQ(MsgText(*w), "OK");
    for (int i = 0; i < 2 * c.words; ++i)
      ASSERT_EQ(DataBuffer[i], i % 2 ? file[static_cast<std::size_t>(i)] & 0x1F : file[static_cast<std::size_t>(i)])
          << "byte " << i;
    // The configuration word from the controls, read back into them.
    w->CheckSec->setChecked(true);
    w->RadioGroup2->SetItemIndex(0);
    w->WtConfigClick();
    EXPECT_EQ(MsgText(*w), "终止");
    const int written = w->ConfigWord;
    EXPECT_EQ(chip->config[0], written);
    EXPECT_EQ(written & 0x0600, 0);
    w->CheckSec->setChecked(false);
    w->RdConfigClick();
    EXPECT_EQ(MsgText(*w), QString::asprintf("Config =%04x", written).toStdString());
    EXPECT_TRUE(w->CheckSec->isChecked());
    EXPECT_EQ(w->RadioGroup2->ItemIndex(), 0);
    // A programmed chip is blank no more.
    w->BlankClick();
    EXPECT_EQ(MsgText(*w), "Config error!");
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

// One-time programmable: a second image cannot set bits the first cleared,
// and Verify says so at the first such word.
TEST_F(Em78SerialTest, OtpChipCannotBeProgrammedAgain) {
  TEm78p156 w;
  StartRow(w, 1);
  auto chip = Insert("em78p156");
  Image(1024, 1);
  w.WriteClick();
  std::fill(DataBuffer, DataBuffer + 2048, 0xFF);
  DataBuffer[200] = 0xFF;  // word 100 back to all ones
  w.WriteClick();
  w.VerifyClick();
  EXPECT_EQ(MsgText(w), "Error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(chip->program[0], 0x1FFF);
  w.BlankClick();
  EXPECT_EQ(MsgText(w), "Blank error!");
}

// The chip answers only the stream of its own row: the 18-pin row's pins
// reach no 28-pin part, and a part put in for the wrong row stays blank.
TEST_F(Em78SerialTest, WrongRowLeavesTheChipUnchanged) {
  TEm78p156 w;
  StartRow(w, 1);
  auto chip = Insert("em78p447");
  Image(1024, 3);
  w.WriteClick();
  EXPECT_EQ(chip->entries, 0);
  EXPECT_EQ(chip->program[0], 0x1FFF);
  // Under its own row (28-pin pins, two address steps) it takes the image.
  StartRow(w, 6);
  w.WriteClick();
  EXPECT_TRUE(ChipHoldsImage(*chip, 1024));
}

// A 1K part is programmed in flushes at buffer indexes 0, 256, ..., 1792:
// 1 word, then 128 words per write, the last 127 words sent by the release.
TEST_F(Em78SerialTest, ProgramFlushesEvery128Words) {
  TEm78p156 w;
  StartRow(w, 1);
  Insert("em78p156");
  Image(1024, 5);
  w.WriteClick();
  std::vector<int> wordsPerWrite;
  for (const std::string& write : vp->WriteTexts()) {
    int words = 0;
    for (std::size_t at = write.find("35 "); at != std::string::npos; at = write.find("35 ", at + 1))
      if (write.compare(at + 5, 3, " 05") == 0) ++words;
    if (words) wordsPerWrite.push_back(words);
  }
  EXPECT_EQ(wordsPerWrite, (std::vector<int>{1, 128, 128, 128, 128, 128, 128, 128, 127}));
  EXPECT_EQ(w.RdBar->value(), 2047);
  EXPECT_EQ(w.Edit6->text(), "07ff");
}

// The controls and the word: design values, a word read and shown, the
// ".EMC" file's word shown and then rebuilt by the start.
TEST_F(Em78SerialTest, ConfigurationWordAndControls) {
  {
    TEm78p156 w;
    StartRow(w, 1);
    EXPECT_EQ(w.ConfigWord, 0x0FFF);
    EXPECT_EQ(MsgText(w), "Config = 0fff");
    TEm78p447 w447;
    StartRow(w447, 1);
    EXPECT_EQ(w447.ConfigWord, 0x1FFF);
    EXPECT_EQ(w447.Edit7->text(), "EM78P247SA (2Kx13)");
    EXPECT_EQ(w.Edit7->text(), "EM78P156 (1Kx13)");
  }
  struct Case {
    int chipWord;
    int osc;
    int clks, hlf;
    bool sec, wtd, lowPower;
  } cases[] = {{0x1FFF, 2, 1, 1, false, false, false},
               {0x0F7F, 0, 1, 1, false, false, false},
               {0x0FFF, 1, 1, 1, false, false, false},
               {0x1000, 2, 0, 0, true, true, true}};
  TEm78p156 w;
  StartRow(w, 1);
  auto chip = Insert("em78p156");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chipWord);
    chip->config[0] = static_cast<std::uint16_t>(c.chipWord);
    w.RdConfigClick();
    EXPECT_EQ(w.ConfigWord, c.chipWord);
    EXPECT_EQ(w.RadioGroup1->ItemIndex(), c.osc);
    EXPECT_EQ(w.RadioGroup2->ItemIndex(), c.clks);
    EXPECT_EQ(w.RadioGroup3->ItemIndex(), c.hlf);
    EXPECT_EQ(w.CheckSec->isChecked(), c.sec);
    EXPECT_EQ(w.CheckWtd->isChecked(), c.wtd);
    EXPECT_EQ(w.CheckHLP->isChecked(), c.lowPower);
    EXPECT_TRUE(w.RdConfig->isEnabled());
  }
  // A user's click rebuilds the word.
  w.RadioGroup1->SetItemIndex(0);
  emit w.RadioGroup1->Click();
  EXPECT_EQ(w.ConfigWord & 0x1080, 0);
  EXPECT_EQ(MsgText(w), QString::asprintf("Config = %04x", w.ConfigWord).toStdString());
}

TEST_F(Em78SerialTest, EmcFileIsShownAndRebuiltByTheStart) {
  WriteFile("noname.EMC", std::string("\x0f\x40", 2));
  TEm78p156 w;
  EXPECT_EQ(w.ConfigWord, 0x0F40);
  EXPECT_EQ(w.RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(w.RadioGroup2->ItemIndex(), 1);
  EXPECT_EQ(w.RadioGroup3->ItemIndex(), 1);
  EXPECT_FALSE(w.CheckSec->isChecked());
  EXPECT_FALSE(w.CheckWtd->isChecked());
  EXPECT_FALSE(w.CheckHLP->isChecked());
  StartRow(w, 1);
  EXPECT_EQ(w.ConfigWord, 0x0F7F);
  // A word whose high byte is a text-mode end of file or line end is read whole.
  WriteFile("noname.EMC", std::string("\x1a\x0d", 2));
  TEm78p447 w447;
  EXPECT_EQ(w447.ConfigWord, 0x1A0D);
  // Closing writes the word, high byte first, as two raw bytes: a 0x0A is no
  // line end.
  w447.ConfigWord = 0x0A3F;
  w447.OnClose();
  EXPECT_EQ(ReadFile("noname.EMC"), std::string("\x0a\x3f", 2));
  TEm78p447 again;
  EXPECT_EQ(again.ConfigWord, 0x0A3F);
  // A file of one byte holds the high byte only: the controls of the low
  // byte keep their state; an empty file changes nothing: the word is the
  // one the controls show, which a close writes back.
  WriteFile("noname.EMC", std::string("\x01", 1));
  TEm78p447 designed;
  TEm78p447 shortFile;
  EXPECT_EQ(shortFile.ConfigWord & 0xFF00, 0x0100);
  EXPECT_EQ(shortFile.CheckHLP->isChecked(), designed.CheckHLP->isChecked());
  EXPECT_EQ(shortFile.CheckTYP->isChecked(), designed.CheckTYP->isChecked());
  WriteFile("noname.EMC", std::string());
  TEm78p447 empty;
  const int held = empty.ConfigWord;
  empty.WdtClick();  // the word built from the controls
  EXPECT_EQ(held, empty.ConfigWord);
}

// The verify level: the configuration read and the comparison at the chosen
// level, each after 100 ms; 5000 mV again at the end.
TEST_F(Em78SerialTest, VerifyRunsAtTheChosenLevel) {
  struct Case {
    const char* text;
    int mv;
  } cases[] = {{"Verify3.3V", 3300}, {"Verify2.5V", 2500}, {"Verify4.5V", 5000}, {"anything", 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    vp->ClearSocket();
    TEm78p156 w;
    StartRow(w, 1);
    Insert("em78p156");
    std::fill(DataBuffer, DataBuffer + 2048, 0xFF);
    w.VeriyVolt->setEditText(c.text);
    w.VerifyClick();
    EXPECT_EQ(MsgText(w), "OK");
    const Texts all = Trace();
    const Texts level = {test::Control(Ctl::VccLevel, c.mv / 100), "1b", "1c"};
    const long first = test::Find(all, level);
    ASSERT_GE(first, 0);
    EXPECT_GE(test::Find(all, level, first + 1), 0) << "the program-memory pass runs at the level too";
    EXPECT_EQ(all.back(), "1b");
    EXPECT_EQ(vp->VccMv(), 5000);
  }
}

// No to the ".CDS" question ends the pass: Run neither writes the one-time
// configuration word of an unprogrammed chip nor counts it.
TEST_F(Em78SerialTest, CdsQuestionAnsweredNoEndsRunUncounted) {
  new TMainForm;
  TEm78p156 w;
  StartRow(w, 1);
  auto chip = Insert("em78p156");
  w.CheckBoxVer->setChecked(true);
  Image(1024, 2);
  dialogs.answers = {platform::mrNo};
  w.Button2Click();
  EXPECT_EQ(dialogs.LastText(), "Not a *.CDS file,\nContinue?\n");
  EXPECT_EQ(chip->program[0], 0x1FFF);
  EXPECT_EQ(chip->config[0], 0x1FFF);
  EXPECT_EQ(MainForm->Edit1->text(), "0");
  EXPECT_NE(MsgText(w), "Achieved!");
  // A ".CDS" file is not questioned; the whole run counts one chip.
  MainForm->FileName = "prog.cds";
  dialogs.Clear();
  w.Button2Click();
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(ChipHoldsImage(*chip, 1024));
  EXPECT_EQ(chip->config[0], w.ConfigWord);
  EXPECT_EQ(MsgText(w), "Achieved!");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

// Program needs the buffer window in both windows (the EM78P447 one did not ask).
TEST_F(Em78SerialTest, ProgramWithoutBufferWindowIsRefused) {
  TEm78p447 w;
  StartRow(w, 4);
  auto chip = Insert("em78p447");
  CloseBufferWindows();
  ASSERT_EQ(FileWin, nullptr);
  w.WriteClick();
  EXPECT_EQ(dialogs.LastText(), "必须打开文件才能执行写操作！");
  EXPECT_EQ(chip->entries, 0);
  EXPECT_EQ(chip->program[0], 0x1FFF);
}

TEST_F(Em78SerialTest, WithoutProgrammerNothingIsSent) {
  Ep3->Connected = false;
  TEm78p156 w;
  StartRow(w, 1);
  EXPECT_EQ(MsgText(w), "No find VELA programmer!");
  w.WriteClick();
  w.BlankClick();
  EXPECT_EQ(MsgText(w), "No find VELA programmer!");
  EXPECT_TRUE(Trace().empty());
  Ep3->Connected = true;
}

}  // namespace
