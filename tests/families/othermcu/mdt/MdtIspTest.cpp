// The MDT in-circuit windows (MDT10P7X, MDT10P8PIN): the reversed 5-bit
// commands with their data on two latches, the entry into the in-system mode,
// the option words and their box layouts, "len=", round trips on the chip
// models, and the mends.
#include <QPushButton>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "families/othermcu/mdt/MdtIsp.h"
#include "families/othermcu/mdt/MdtIsp8pin.h"
#include "families/othermcu/mdt/MdtWindowSupport.h"
#include "link/LinkGlobals.h"
#include "platform/Dialogs.h"
#include "protocol/MdtBits.h"

namespace {

using test::Line12;
using test::Texts;

class MdtIspTest : public test::MdtWindowTest {};

TEST_F(MdtIspTest, CommandsWithTheirDataOnTheTwoLatches) {
  TMdtIspx w;
  StartRow(w, 1);
  struct Case {
    int cmd, data;
    const char* latch0;
    const char* latch1;
  };
  for (const Case& c : {Case{0x02, 0x5A, "10 48", "11 0b"}, Case{0x0A, 1, "10 2a", "11 00"},
                        Case{0x06, 0xFF, "10 ec", "11 1f"}, Case{0x12, 0x124, "10 89", "11 04"}}) {
    vp->ClearTrace();
    w.SendCommandData(c.cmd, c.data);
    EXPECT_EQ(Trace(), (Texts{Line12(2, 0), Line12(5, 1), c.latch0, c.latch1, Line12(2, 1), "1d"})) << c.cmd;
  }
  vp->ClearTrace();
  w.SendCommand(0x14);
  UsbFlush();
  EXPECT_EQ(vp->CommandTexts(true), (Texts{Line12(2, 0), Line12(5, 0), "10 05", Line12(2, 1), "00", "00", "00", "00"}));
  // A buffer value 0x1234 goes as 0x24 with command 0x12, then 0x34 with 0x02.
  vp->ClearTrace();
  w.ProgramOneWord(0x1234);
  const Texts t = Trace();
  EXPECT_EQ(test::Find(t, {"10 89", "11 04"}), 2);
  EXPECT_EQ(test::Find(t, {"10 88", "11 06"}), 8);
  EXPECT_EQ(test::Count(t, "1a"), 2);
  TMdtIsp8pin1 w8;
  StartRow(w8, 1);
  w8.SendCommand(0x0C);
  UsbFlush();
  EXPECT_EQ(vp->CommandTexts(true), (Texts{Line12(2, 0), Line12(5, 0), "10 06", Line12(2, 1), "00", "00"}));
}

TEST_F(MdtIspTest, JoinReplyWord) {
  for (const auto& [first, second, word] :
       std::vector<std::tuple<int, int, int>>{{0xFF, 0xFF, 0x3FFF}, {0x55, 0xAB, 0x2AAA}, {0x01, 0x01, 0}, {0xFE, 0x00, 0x7F}})
    EXPECT_EQ(TMdtIspx::JoinReplyWord(first, second), word) << first << " " << second;
}

// The entry: contacts, current, ground, VCC off, reset low, VCC on, reset
// high, VPP; the 8-pin window enables the supplies and does not wait after
// the reset line rises.
TEST_F(MdtIspTest, EnterProgramModeInBothWindows) {
  const auto entry = [](int gnd, int vcc, int vpp, bool eightPin) {
    Texts t = test::Join({test::GndPinTexts(gnd), test::VccPinTexts(0)});
    if (eightPin) t.push_back(test::Control(Ctl::Supplies, 1));
    t.push_back(Line12(3, 0));
    t.insert(t.end(), 5, "1a");
    t = test::Join({t, test::VccPinTexts(vcc), {Line12(3, 1)}});
    if (!eightPin) t.push_back("1a");
    t = test::Join({t, test::VppPinTexts(vpp)});
    t.insert(t.end(), 100, "1a");
    return t;
  };
  TMdtIspx w;
  StartRow(w, 1);
  EXPECT_EQ(w.EnterProgramMode(), 1);
  Texts t = Trace();
  EXPECT_GE(test::Find(t, entry(14, 26, 7, false)), 0) << testing::PrintToString(t);
  w.Release();
  TMdtIsp8pin1 w8;
  StartRow(w8, 1);
  EXPECT_EQ(w8.EnterProgramMode(), 1);
  t = Trace();
  EXPECT_GE(test::Find(t, entry(24, 17, 20, true)), 0) << testing::PrintToString(t);
  w8.Release();
  // A supply fault stops it with VPP never applied.
  vp->faults.overCurrent = true;
  vp->ClearTrace();
  EXPECT_EQ(w.EnterProgramMode(), 0);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(test::Count(Trace(), test::Control(Ctl::VppPin, 7)), 0);
}

// The option words of the layouts, with the "PUT"/"OST" field a second time
// higher up; "cfg=" outside the table picks layout 0.
TEST_F(MdtIspTest, OptionWordsOfTheLayouts) {
  TMdtIspx w;
  StartRow(w, 1);
  EXPECT_TRUE(w.RadioGroup1->isVisibleTo(&w));
  EXPECT_EQ(w.BuildOptionWord(), 0x3DAF);
  EXPECT_EQ(Msg(w), "Option = 3daf");
  StartRow(w, 1, "cfg=9");
  EXPECT_EQ(w.CheckBox1->text(), "PRD");
  EXPECT_EQ(w.BuildOptionWord(), 0x3DAF);
  StartRow(w, 1, "cfg=2");
  EXPECT_FALSE(w.RadioGroup1->isVisibleTo(&w));
  EXPECT_EQ(w.CheckBox2->text(), "OST");
  EXPECT_FALSE(w.CheckBox1->isEnabled());
  // A box captioned "-" sets no bit, whatever its tick.
  w.CheckBox1->setChecked(true);
  w.CheckBox5->setChecked(true);
  EXPECT_EQ(w.BuildOptionWord(), 0x0DAF);

  TMdtIsp8pin1 w8;
  StartRow(w8, 1);
  EXPECT_FALSE(w8.RadioGroup1->isVisibleTo(&w8));
  EXPECT_EQ(w8.BuildOptionWord(), 0x372F);
  EXPECT_EQ(Msg(w8), "Config = 372f");
  w8.CheckBox2->setChecked(true);
  EXPECT_EQ(w8.BuildOptionWord(), 0x3D8F);
  w8.ShowOptionWord(0x372F);
  EXPECT_FALSE(w8.CheckBox2->isChecked());
  w8.ShowOptionWord(0x3D8F);
  EXPECT_TRUE(w8.CheckBox2->isChecked());
  StartRow(w8, 1, "cfg=1");
  EXPECT_TRUE(w8.RadioGroup1->isVisibleTo(&w8));
  w8.RadioGroup1->SetItemIndex(3);  // "RC", the item at design, which the hidden group left out above
  EXPECT_EQ(w8.BuildOptionWord() & 0xF, 10);
}

TEST_F(MdtIspTest, LenReplacesTheRowSize) {
  TMdtIspx w;
  StartRow(w, 5, "len=1024");
  EXPECT_EQ(w.LastAddress(), 2047);
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(FileWin->LastAddress, 2047);
  StartRow(w, 5);
  EXPECT_EQ(w.LastAddress(), 0x3FF);
  StartRow(w, 5, "len=9999999");
  EXPECT_LT(w.CurrentRow(), 0);
  EXPECT_NE(Msg(w).find("len="), std::string::npos) << Msg(w);
}

// Program -> Verify -> Read, Option -> Read Opt on a 10P73 and the 8-pin
// 10P53; an image shorter than the chip verifies against the blank words
// (0xFF, 0xFF in the buffer is the word 0x3FFF).
TEST_F(MdtIspTest, RoundTrips) {
  struct Case {
    bool eightPin;
    int row;
    const char* chip;
    int words;
  };
  for (const Case& c : {Case{false, 1, "mdt10p73", 4096}, Case{true, 1, "mdt10p53", 1024}, Case{false, 7, "mdt10p53", 1024}}) {
    SCOPED_TRACE(c.chip);
    std::unique_ptr<TMdtIspFrame> w;
    if (c.eightPin)
      w = std::make_unique<TMdtIsp8pin1>();
    else
      w = std::make_unique<TMdtIspx>();
    StartRow(*w, c.row);
    vp->ClearSocket();
    auto chip = InsertIsp(c.chip);
    vp->KeepHistory(false);
    w->BlankClick();
    EXPECT_EQ(Msg(*w), "OK!");
    Image14(c.words / 2, 9);
    w->WriteClick();
    EXPECT_EQ(Msg(*w), "OK");
    EXPECT_TRUE(ChipHolds(*chip, c.words / 2));
    EXPECT_EQ(chip->program[static_cast<std::size_t>(c.words - 1)], 0x3FFF);
    w->VerifyClick();
    EXPECT_EQ(Msg(*w), "OK!");
    EXPECT_EQ(OpAbort, 0);
    std::vector<unsigned char> file(DataBuffer, DataBuffer + 2 * c.words);
    for (std::size_t i = 1; i < file.size(); i += 2) file[i] &= 0x3F;
    std::fill(DataBuffer, DataBuffer + 2 * c.words, 0);
    w->ReadRom();
    EXPECT_TRUE(std::equal(file.begin(), file.end(), DataBuffer));
    w->BlankClick();
    EXPECT_EQ(Msg(*w), c.eightPin ? "Not blank chip!" : "Not a blank chip!");
    EXPECT_EQ(OpAbort, 1);
    chip->program[5] = static_cast<std::uint16_t>(Word14(5) ^ 0x2000);
    w->VerifyClick();
    EXPECT_EQ(Msg(*w), "Verify error!");
    EXPECT_EQ(OpAbort, 1);

    w->CheckBox3->setChecked(true);
    w->CheckBox5->setChecked(true);
    const int o = w->BuildOptionWord();
    w->WrOptionClick();
    EXPECT_EQ(Msg(*w), "Option OK");
    EXPECT_EQ(chip->option, o);
    w->CheckBox3->setChecked(false);
    w->CheckBox5->setChecked(false);
    w->Button2Click();
    EXPECT_EQ(Msg(*w), QString::asprintf("Option = %04x", o).toStdString());
    // The 8-pin word shares bit 8 between "OST" and "WDT": "WDT" never reads ticked there.
    EXPECT_EQ(w->CheckBox3->isChecked(), !c.eightPin);
    EXPECT_TRUE(w->CheckBox5->isChecked());
    // An option word that cannot take the bits (already programmed) fails.
    w->CheckBox5->setChecked(false);
    w->WrOptionClick();
    EXPECT_EQ(Msg(*w), "???");
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
  }
}

// Program takes ".BIN" and ".MHX" images in any letter case; any other file
// stops it with a message, nothing programmed, and Run ends there.
TEST_F(MdtIspTest, FileCheckOfProgram) {
  new TMainForm;
  TMdtIspx w;
  StartRow(w, 5);
  auto chip = InsertIsp("mdt10p43");
  for (const char* name : {"a.MHX", "a.mhx", "a.bin", "a.Bin"}) {
    MainForm->FileName = appDir + name;
    EXPECT_EQ(MdtCheckFileFormat(w), 1) << name;
  }
  MainForm->FileName = appDir + "a.JED";
  Image14(512, 2);
  w.CheckBoxVer->setChecked(false);
  w.Button1Click();
  EXPECT_EQ(Msg(w), kMdtNotAnImageText);
  EXPECT_EQ(chip->pulses, 0);
  EXPECT_EQ(chip->option, 0x3FFF) << "Run went on to the option word";
  EXPECT_EQ(MainForm->Edit1->text().toStdString(), "0");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

}  // namespace
