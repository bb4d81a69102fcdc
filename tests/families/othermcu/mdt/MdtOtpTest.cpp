// The MDT one-time-programmable windows (MDT2000, MDT2051): the parallel
// protocol's streams in both wirings, the configuration word and its ".MDT"
// file, round trips on the chip models, Run, and the mends.
#include <QComboBox>
#include <QPushButton>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "families/othermcu/mdt/Mdt2000.h"
#include "families/othermcu/mdt/Mdt2051.h"
#include "families/othermcu/mdt/MdtIsp.h"
#include "families/othermcu/mdt/MdtWindowSupport.h"
#include "link/LinkGlobals.h"
#include "platform/Dialogs.h"

namespace {

using test::Line12;
using test::Texts;

class MdtOtpTest : public test::MdtWindowTest {
 protected:
  static Texts Clock(int pin, int n) {
    Texts t;
    for (int k = 0; k < n; ++k) t.insert(t.end(), {Line12(pin, 1), Line12(pin, 0)});
    return t;
  }
  static Texts Ms(int n) { return Texts(static_cast<std::size_t>(n), "1a"); }
};

// WriteWord and ReadWord in the 18-pin wiring (latch 0, sample 0x01) and the
// 28-pin wiring (latch 1, sample 0x02), each with its row's pins.
TEST_F(MdtOtpTest, WordStreamsInBothWirings) {
  TMdt20xx w;
  struct Wiring {
    int row;
    const char* latch;
    const char* sample;
    int strobe, half, read, clock;
  };
  for (const Wiring& c : {Wiring{1, "10", "01", 28, 29, 12, 27}, Wiring{4, "11", "02", 12, 13, 14, 33}}) {
    SCOPED_TRACE(c.row);
    StartRow(w, c.row);
    w.WriteWord(0x2ABC);  // halves 0x3C and 0x55
    EXPECT_EQ(Trace(), test::Join({{Line12(63, 0), Line12(c.half, 0), std::string(c.latch) + " 3c"},
                                   Clock(c.clock, 4),
                                   {Line12(c.strobe, 0)},
                                   Ms(4),
                                   {Line12(c.strobe, 1), Line12(c.half, 1), std::string(c.latch) + " 55",
                                    Line12(c.strobe, 0)},
                                   Ms(4),
                                   {Line12(c.strobe, 1)}}));
    vp->ClearTrace();
    w.ReadWord();
    EXPECT_EQ(Trace(), test::Join({{Line12(c.half, 0)},
                                   Clock(c.clock, 4),
                                   {Line12(c.read, 0), c.sample, Line12(c.read, 1), Line12(c.half, 1),
                                    Line12(c.read, 0), c.sample, Line12(c.read, 1)}}));
  }
}

// "Speed" sets the pulse of TMdt20xx (any other text: 4 ms); the MDT2051
// always pulses 8 ms.
TEST_F(MdtOtpTest, ProgrammingPulseLengths) {
  TMdt20xx w;
  StartRow(w, 1);
  for (const auto& [speed, ms] : std::vector<std::pair<const char*, long>>{
           {"4mS", 4}, {"6mS", 6}, {"8mS", 8}, {"8 mS", 4}, {"", 4}}) {
    w.Speed->setEditText(speed);
    vp->ClearTrace();
    w.WriteWord(0);
    EXPECT_EQ(test::Count(Trace(), "1a"), 2 * ms) << speed;
  }
  TMdt2051x w51;
  StartRow(w51, 1);
  w51.WriteWord(0);
  EXPECT_EQ(test::Count(Trace(), "1a"), 16);
}

// Opening an area: the chip powered with the reset line pulsed, the latch
// set to the area, VPP, the clock burst (none on the MDT2051), the mode line.
TEST_F(MdtOtpTest, OpeningAnArea) {
  TMdt20xx w;
  StartRow(w, 1);
  w.OpenArea(true, false);
  const Texts power = test::Join({test::VppLevelTexts(12000),
                                  test::VccLevelTexts(4400),
                                  {Line12(63, 0)},
                                  test::GndPinTexts(16),
                                  {Line12(28, 1), Line12(12, 1), Line12(29, 0)},
                                  test::VccPinTexts(25),
                                  {Line12(15, 0), Line12(15, 1), Line12(63, 0), "10 01"},
                                  test::VppPinTexts(15)});
  EXPECT_EQ(Trace(), test::Join({power, Clock(27, 4), {Line12(63, 0)}}));
  TMdt2051x w51;
  StartRow(w51, 1);
  w51.OpenArea(false, true);
  Texts program = power;
  program[std::find(program.begin(), program.end(), "10 01") - program.begin()] = "10 00";
  EXPECT_EQ(Trace(), test::Join({program, {Line12(63, 1)}}));
}

TEST_F(MdtOtpTest, ConfigurationWordAtCreationAndFromTheMdtFile) {
  {
    TMdt20xx w;
    w.Radio1Click();
    EXPECT_EQ(w.ConfigWord, 0x26A6);
    EXPECT_EQ(Msg(w), "Config = 26a6");
  }
  WriteFile("noname.MDT", "11130ffff");
  TMdt20xx w;
  EXPECT_TRUE(w.CheckBox1->isChecked());
  EXPECT_TRUE(w.CheckBox2->isChecked());
  EXPECT_EQ(w.RadioGroup1->Item(w.RadioGroup1->ItemIndex()), " RC");
  EXPECT_EQ(w.RadioGroup2->ItemIndex(), 0);
  w.Radio1Click();
  EXPECT_EQ(w.ConfigWord, 0x16AA);
  // Written back at close: an item of none as '/', the ID padded to four.
  w.RadioGroup2->SetItemIndex(-1);
  w.CheckBox1->setChecked(false);
  w.Edit1->setText("ab");
  w.OnClose();
  EXPECT_EQ(ReadFile("noname.MDT"), "0113/ab  ");
  // The MDT2051 keeps four characters (read from the file above) and the ID.
  TMdt2051x w51;
  w51.OnClose();
  EXPECT_EQ(ReadFile("noname.MDT"), "0113ffff");
}

// Read CFG shows a word in the controls without building it again; 0x3FFF
// selects no item and ticks no box. The MDT2051 word carries "PUT" twice.
TEST_F(MdtOtpTest, ConfigurationWordRoundTripsAndShowing) {
  TMdt20xx w;
  StartRow(w, 4);
  auto chip = InsertParallel("mdt2020");
  w.RdConfigClick();
  EXPECT_EQ(Msg(w), "Config = 3fff");
  EXPECT_EQ(w.RadioGroup1->ItemIndex(), -1);
  EXPECT_EQ(w.RadioGroup2->ItemIndex(), -1);
  EXPECT_FALSE(w.CheckBox1->isChecked() || w.CheckBox2->isChecked() || w.CheckBox3->isChecked());
  EXPECT_EQ(w.ConfigWord, 0x3FFF);
  w.RadioGroup1->SetItemIndex(2);
  w.RadioGroup2->SetItemIndex(3);
  w.CheckBox3->setChecked(true);
  w.WtConfigClick();
  EXPECT_EQ(Msg(w), "OK");
  EXPECT_EQ(chip->config, 0x2955);
  w.RadioGroup1->SetItemIndex(0);
  w.RdConfigClick();
  EXPECT_EQ(Msg(w), "Config = 2955");
  EXPECT_EQ(w.RadioGroup1->ItemIndex(), 2);
  EXPECT_EQ(w.RadioGroup2->ItemIndex(), 3);
  EXPECT_TRUE(w.CheckBox3->isChecked());

  TMdt2051x w51;
  StartRow(w51, 1);
  vp->ClearSocket();
  auto chip51 = InsertParallel("mdt2051");
  w51.CheckBox5->setChecked(true);  // "PUT": bits 7-6 and 11-10 to 1
  w51.CheckBox3->setChecked(false);
  w51.WtConfigClick();
  EXPECT_EQ(chip51->config, 0x2666);
  w51.RdConfigClick();
  EXPECT_TRUE(w51.CheckBox5->isChecked());
  EXPECT_FALSE(w51.CheckBox4->isChecked());
  EXPECT_FALSE(w51.CheckBox3->isChecked());
}

// Program -> Verify -> Read on an 18-pin and a 28-pin part and the MDT2051;
// the halves become the buffer layout (0x1555 as 0x55, 0x15; 0x3FFF as 0xFF,
// 0x3F) and a buffer word 0xFFFF programs and verifies as 0x3FFF.
TEST_F(MdtOtpTest, RoundTrips) {
  struct Case {
    bool is2051;
    int row;
    const char* chip;
    int words;
  };
  for (const Case& c : {Case{false, 1, "mdt2005", 512}, Case{false, 4, "mdt2020", 2048}, Case{true, 1, "mdt2051", 1024}}) {
    SCOPED_TRACE(c.chip);
    std::unique_ptr<TMdtOtpFrame> w;
    if (c.is2051)
      w = std::make_unique<TMdt2051x>();
    else
      w = std::make_unique<TMdt20xx>();
    StartRow(*w, c.row);
    vp->ClearSocket();
    auto chip = InsertParallel(c.chip);
    vp->KeepHistory(false);
    w->BlankClick();
    EXPECT_EQ(Msg(*w), "OK");
    Image14(c.words, c.words / 7);
    DataBuffer[0] = 0x55, DataBuffer[1] = 0x15;
    DataBuffer[2] = 0xFF, DataBuffer[3] = 0xFF;
    w->WriteClick();
    EXPECT_EQ(Msg(*w), "OK");
    EXPECT_EQ(chip->program[0], 0x1555);
    EXPECT_EQ(chip->program[1], 0x3FFF);
    EXPECT_TRUE(ChipHolds(*chip, c.words));
    w->VerifyClick();
    EXPECT_EQ(Msg(*w), "OK");
    EXPECT_EQ(OpAbort, 0);
    std::vector<unsigned char> file(DataBuffer, DataBuffer + 2 * c.words);
    file[3] = 0x3F;
    std::fill(DataBuffer, DataBuffer + 2 * c.words, 0);
    w->ReadToFileClick();
    EXPECT_EQ(Msg(*w), "OK");
    EXPECT_TRUE(std::equal(file.begin(), file.end(), DataBuffer));
    w->BlankClick();
    EXPECT_EQ(Msg(*w), "Blank error!");
    EXPECT_EQ(OpAbort, 1);
    chip->program[static_cast<std::size_t>(c.words - 1)] = static_cast<std::uint16_t>(Word14(c.words - 1) ^ 1);
    w->VerifyClick();
    EXPECT_EQ(Msg(*w), "Error!");
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
  }
}

// Blank looks at the low half of the configuration word only.
TEST_F(MdtOtpTest, BlankTestsTheLowHalfOfTheConfigurationWord) {
  TMdt20xx w;
  StartRow(w, 1);
  auto chip = InsertParallel("mdt2005");
  chip->config = 0x007F;
  w.BlankClick();
  EXPECT_EQ(Msg(w), "OK");
  chip->config = 0x3F7E;
  w.BlankClick();
  EXPECT_EQ(Msg(w), "CONFIG error!");
  EXPECT_EQ(OpAbort, 1);
}

// The chip model takes only what its data sheet allows: a window without the
// clock burst after VPP (the MDT2051's stream) shifts an MDT2005's image by a
// word, and a strobe held low for less than 4 ms programs nothing.
TEST_F(MdtOtpTest, ChipModelRefusesWrongStreams) {
  TMdt2051x w51;
  StartRow(w51, 1);
  auto chip = InsertParallel("mdt2005");
  Image14(512, 3);
  w51.WriteClick();
  EXPECT_EQ(chip->program[0], Word14(1));
  EXPECT_NE(chip->program[0], Word14(0));
  vp->ClearSocket();

  TMdt20xx w;
  StartRow(w, 1);
  chip = InsertParallel("mdt2005");
  w.OpenArea(false, false);
  w.ClockPulses(4);
  w.WriteLatch(0);
  SetReg12(28);
  for (int k = 0; k < 3; ++k) UsbPut1(0x1A);
  SetReg12Flag(28);
  UsbFlush();
  EXPECT_EQ(chip->program[0], 0x3FFF);
  EXPECT_EQ(chip->shortPulses, 1);
  w.Release();
}

// Auto-run waits for a chip swap before every pass on the 28-pin rows only.
TEST_F(MdtOtpTest, RunWithAutoRunOnThe28PinRowsOnly) {
  new TMainForm;
  TMdt20xx w;
  StartRow(w, 4);
  MainForm->FileName = appDir + "prog.bin";
  auto chip = InsertParallel("mdt2020");
  vp->KeepHistory(false);
  Image14(2048, 1);
  settings.autoRun = true;
  settings.answers = {1, 1, 0};
  settings.onWait = [&] {
    chip->program.assign(2048, 0x3FFF);
    chip->config = 0x3FFF;
  };
  w.CheckBoxVer->setChecked(true);
  w.Button2Click();
  EXPECT_EQ(settings.waits, 3);
  EXPECT_EQ(settings.waitGndPin, 10);
  EXPECT_EQ(MainForm->Edit1->text().toStdString(), "2");
  EXPECT_EQ(Msg(w), "Achieved!");

  vp->ClearSocket();
  StartRow(w, 1);
  vp->KeepHistory(false);
  chip = nullptr;
  auto small = InsertParallel("mdt2005");
  settings.waits = 0;
  w.Button2Click();
  EXPECT_EQ(settings.waits, 0);
  EXPECT_EQ(MainForm->Edit1->text().toStdString(), "3");
  EXPECT_EQ(Msg(w), "Achieved!");
  EXPECT_TRUE(ChipHolds(*small, 512));
}

}  // namespace

namespace {

// The 18-pin rows make no contact check on the older models; elsewhere an
// empty socket stops the operation at the check.
TEST_F(MdtOtpTest, ContactCheckOfThe18PinRowsByModel) {
  TMdt20xx w;
  StartRow(w, 1);
  settings.detectPins = true;
  for (const auto& [model, checks] : std::vector<std::pair<int, bool>>{{3300, false}, {3800, false}, {3500, true}, {3900, true}}) {
    SCOPED_TRACE(model);
    Ep3->ProgrammerModel = model;
    dialogs.Clear();
    w.BlankClick();
    if (checks) {
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"No chip placed!\n"});
      EXPECT_EQ(OpAbort, 1);
    } else {
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
      EXPECT_EQ(Msg(w), "Blank error!");  // the empty socket reads all ones, no word 0x3FFF
    }
  }
}

// Program without a buffer window programs nothing, says so in every window,
// and Run ends there without going on to the configuration or option word.
TEST_F(MdtOtpTest, NoBufferWindowStopsProgramAndRun) {
  TMdt20xx w;
  StartRow(w, 1);
  auto chip = InsertParallel("mdt2005");
  CloseBufferWindows();
  w.Button2Click();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"必须打开文件才能执行写操作！"});
  EXPECT_EQ(chip->pulses, 0);
  EXPECT_EQ(chip->config, 0x3FFF);
  vp->ClearSocket();
  dialogs.Clear();

  TMdtIspx isp;
  StartRow(isp, 5);
  auto ispChip = InsertIsp("mdt10p43");
  CloseBufferWindows();
  isp.Button1Click();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"必须打开文件才能执行写操作！"});
  EXPECT_EQ(ispChip->pulses, 0);
  EXPECT_EQ(ispChip->option, 0x3FFF);
}

}  // namespace
