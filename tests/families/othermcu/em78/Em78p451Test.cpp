// The EM78P451 window: the port protocol on register 0x12 and port 0, its
// reply layout, the contact check, auto-run, and its mends.
#include <QCheckBox>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "families/othermcu/em78/Em78WindowSupport.h"
#include "families/othermcu/em78/Em78p451.h"
#include "link/LinkGlobals.h"
#include "platform/Dialogs.h"

namespace {

using test::Line12;
using test::Texts;

class Em78p451Test : public test::Em78WindowTest {};

TEST_F(Em78p451Test, PortProtocolStreams) {
  TEm78p451x w;
  StartRow(w, 1);
  w.WriteWord(0x1ABC);
  EXPECT_EQ(Trace(), test::Join({{"10 35", Line12(2, 0), "10 3c", Line12(4, 0), "19", Line12(4, 1), Line12(2, 1)},
                                 test::NextAddress12()}));
  vp->ClearTrace();
  w.ReadWord();
  EXPECT_EQ(Trace(), test::Join({{Line12(2, 0), "01", Line12(2, 1), "01"}, test::NextAddress12()}));
  vp->ClearTrace();
  w.EnterArea(2);
  EXPECT_EQ(Trace(), test::Join({{Line12(3, 1), Line12(2, 1), Line12(4, 1), Line12(1, 0), "10 02", "1b"},
                                 test::VppPinTexts(2),
                                 {"1b", "1b", Line12(3, 0)},
                                 test::NextAddress12()}));
}

// Reply bytes 0x45, 0x3B of one word are the buffer bytes 0xC5, 0x1D.
TEST_F(Em78p451Test, ReplyHalvesBecomeTheBufferLayout) {
  TEm78p451x w;
  StartRow(w, 1);
  auto chip = Insert("em78p451");
  chip->program[0] = 0x1DC5;
  chip->program[1] = 0x0000;
  chip->program[2] = 0x1FFF;
  w.ReadToFileClick();
  EXPECT_EQ(MsgText(w), "OK");
  bool sawSamples = false;
  for (const auto& t : vp->transfers)
    if (!t.write && t.data.size() == 64 && t.data[0] == 0x45) {
      EXPECT_EQ(t.data[1], 0x3B);
      sawSamples = true;
      break;
    }
  EXPECT_TRUE(sawSamples);
  EXPECT_EQ(DataBuffer[0], 0xC5);
  EXPECT_EQ(DataBuffer[1], 0x1D);
  EXPECT_EQ(DataBuffer[2], 0x00);
  EXPECT_EQ(DataBuffer[3], 0x00);
  EXPECT_EQ(DataBuffer[4], 0xFF);
  EXPECT_EQ(DataBuffer[5], 0x1F);
}

TEST_F(Em78p451Test, RoundTripsAndConfiguration) {
  TEm78p451x w;
  StartRow(w, 1);
  auto chip = Insert("em78p451");
  settings.detectPins = true;
  w.BlankClick();
  EXPECT_EQ(MsgText(w), "OK");
  Image(4096, 9);
  DataBuffer[3] = 0xE5;
  w.WriteClick();
  EXPECT_EQ(MsgText(w), "OK");
  EXPECT_EQ(chip->program[1] >> 8, 0x05);
  EXPECT_TRUE(ChipHoldsImage(*chip, 4096));
  w.VerifyClick();
  EXPECT_EQ(MsgText(w), "OK");
  const std::vector<unsigned char> file(DataBuffer, DataBuffer + 8192);
  std::fill(DataBuffer, DataBuffer + 8192, 0);
  w.ReadToFileClick();
  for (int i = 0; i < 8192; ++i)
    ASSERT_EQ(DataBuffer[i], i % 2 ? file[static_cast<std::size_t>(i)] & 0x1F : file[static_cast<std::size_t>(i)]) << i;
  // The configuration word through the controls.
  w.RadioGroup1->SetItemIndex(0);
  w.CheckBox2->setChecked(true);
  w.WtConfigClick();
  EXPECT_EQ(MsgText(w), "OK");
  EXPECT_EQ(chip->config[0], 0x0FDF);
  w.CheckBox2->setChecked(false);
  w.RdConfigClick();
  EXPECT_EQ(MsgText(w), "Config =0fdf");
  EXPECT_TRUE(w.CheckBox2->isChecked());
  EXPECT_EQ(w.RadioGroup1->ItemIndex(), 0);
  w.BlankClick();
  EXPECT_EQ(MsgText(w), "Config not blank!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

// A new buffer's 0xFF filler is programmed as words 0x1FFF; Verify compares
// the odd bytes under 0x1F, so the chip that holds them verifies.
TEST_F(Em78p451Test, VerifyIgnoresTheBitsAboveTwelve) {
  TEm78p451x w;
  StartRow(w, 1);
  auto chip = Insert("em78p451");
  std::fill(DataBuffer, DataBuffer + 8192, 0xFF);
  DataBuffer[0] = 0x12;
  w.WriteClick();
  EXPECT_EQ(chip->program[0], 0x1F12);
  w.VerifyClick();
  EXPECT_EQ(MsgText(w), "OK");
  EXPECT_EQ(OpAbort, 0);
  chip->program[5] = 0x1F00;
  w.VerifyClick();
  EXPECT_EQ(MsgText(w), "Error!");
  EXPECT_EQ(OpAbort, 1);
}

// Row 2 has no pins: refused at start, so nothing runs on it.
TEST_F(Em78p451Test, RowWithoutPinsIsRefused) {
  TEm78p451x w;
  StartRow(w, 2);
  EXPECT_EQ(w.CurrentRow(), -1);
  EXPECT_NE(MsgText(w).find("EM78P451AQ"), std::string::npos);
  w.WriteClick();
  w.ReadToFileClick();
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(Em78p451Test, ProgramWithoutBufferWindowIsRefused) {
  TEm78p451x w;
  StartRow(w, 1);
  auto chip = Insert("em78p451");
  CloseBufferWindows();
  w.WriteClick();
  EXPECT_EQ(dialogs.LastText(), "必须打开文件才能执行写操作！");
  EXPECT_EQ(chip->entries, 0);
}

// Auto-run waits for a chip before every pass, the first included, and
// counts each good chip; a failing step ends the loop without "OK".
TEST_F(Em78p451Test, AutoRunWaitsBeforeEachPass) {
  new TMainForm;
  TEm78p451x w;
  StartRow(w, 1);
  MainForm->FileName = "prog.CDS";
  auto chip = Insert("em78p451");
  Image(4096, 4);
  settings.autoRun = true;
  int passes = 0;
  settings.answers = {1, 1, 0};
  settings.onWait = [&] {
    // Before the second pass a fresh chip is in the socket.
    if (++passes != 2) return;
    chip->program.assign(4096, 0x1FFF);
    chip->config = {0x1FFF};
  };
  w.Button2Click();
  EXPECT_EQ(settings.waits, 3);
  EXPECT_EQ(settings.waitGndPin, 1);
  EXPECT_EQ(settings.waitMask, 0xAB'F8003003ull);
  EXPECT_EQ(MainForm->Edit1->text(), "2");
  EXPECT_TRUE(ChipHoldsImage(*chip, 4096));
  // The same chip again: Blank fails, the loop ends, nothing counted.
  settings.answers = {1, 1};
  settings.waits = 0;
  settings.onWait = nullptr;
  w.Button2Click();
  EXPECT_EQ(settings.waits, 1);
  EXPECT_EQ(MsgText(w), "Code not blank!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(MainForm->Edit1->text(), "2");
}

}  // namespace
