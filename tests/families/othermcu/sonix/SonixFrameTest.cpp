// What both Sonix windows do alike: the security option in the image, Run
// with its steps and auto-run, and the refusals: an entry without a length,
// no programmer, no buffer window; the ".CON" file of the buffer's file.
#include <QCheckBox>
#include <functional>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "families/othermcu/sonix/SonixWindowSupport.h"
#include "families/othermcu/sonix/Sn8p1602.h"
#include "families/othermcu/sonix/Sn8p2602.h"
#include "link/LinkGlobals.h"

namespace {

struct Window {
  const char* name;
  std::function<TSonixFrame*()> make;
  const char* params;  // an entry of the window
  const char* part;
  const char* verifyError;
  const char* notConnected;
};
const Window kWindows[] = {
    {"SN8P1602", [] { return new TSn8p160x; }, "SN8P1602 1 len=1024 hls=1", "sn8p1602", "Error！", "Connect Bad!"},
    {"SN8P2602", [] { return new TSn8p260x; }, "SN8P2602 1 len=1024", "sn8p2602", "Verify error！", "通讯失败!"},
};

class SonixFrameTest : public test::SonixWindowTest {
 protected:
  std::string Counted() const { return MainForm->Edit1->text().toStdString(); }
  // The window started on its entry, a blank part in the socket, an image in
  // the buffer and the counter at 0.
  struct Opened {
    std::unique_ptr<TSonixFrame> w;
    std::shared_ptr<sim::SonixChip> chip;
  };
  Opened Open(const Window& win, int seed) {
    vp->ClearSocket();
    if (MainForm) MainForm->Edit1->setText("0");
    Opened o{std::unique_ptr<TSonixFrame>(win.make()), nullptr};
    StartEntry(*o.w, win.params);
    o.chip = InsertSonix(win.part);
    SonixImage(2048, seed);
    return o;
  }
};

// "Enable Security " clears bit 3 of the image's last byte (the low byte of
// the last word), "Disable Security" sets it; the buffer and the chip keep it.
TEST_F(SonixFrameTest, SecurityOptionGoesIntoTheLastByte) {
  for (const Window& win : kWindows) {
    SCOPED_TRACE(win.name);
    struct Case {
      int option;
      unsigned char before, after;
    } cases[] = {{1, 0xFF, 0xF7}, {0, 0xF7, 0xFF}, {1, 0x5A, 0x52}};
    for (const Case& c : cases) {
      vp->ClearSocket();
      std::unique_ptr<TSonixFrame> w(win.make());
      StartEntry(*w, win.params);
      auto chip = InsertSonix(win.part);
      std::fill(DataBuffer, DataBuffer + 2048, 0xFF);
      DataBuffer[2047] = c.before;
      w->RadioGroup1->SetItemIndex(c.option);
      w->WriteClick();
      EXPECT_EQ(DataBuffer[2047], c.after);
      EXPECT_EQ(chip->Byte(2047), c.after);
      EXPECT_EQ(chip->Byte(2046), 0xFF);
    }
  }
}

// Run runs the ticked steps, Verify included; a pass in which a step failed,
// or no step ran, counts nothing.
TEST_F(SonixFrameTest, RunRunsEveryTickedStep) {
  new TMainForm;
  for (const Window& win : kWindows) {
    SCOPED_TRACE(win.name);
    Opened o = Open(win, 6);
    auto& w = o.w;
    auto chip = o.chip;
    w->Button2Click();
    EXPECT_EQ(Text(w->Msg), "Complete!");
    EXPECT_EQ(Counted(), "1");
    EXPECT_EQ(ChipDiffers(*chip, 2048), -1);
    // A chip programmed before: Program says nothing of it, Verify does.
    vp->ClearSocket();
    chip = InsertSonix(win.part);
    chip->cells[100] = 0;
    w->CheckBoxBlank->setChecked(false);
    w->Button2Click();
    EXPECT_EQ(Text(w->Msg), QString::fromUtf8(win.verifyError).toStdString());
    EXPECT_EQ(Counted(), "1");
    // Only Verify: it runs and judges the chip.
    w->CheckBoxWrite->setChecked(false);
    const int entries = chip->entries;
    w->Button2Click();
    EXPECT_GT(chip->entries, entries);
    EXPECT_EQ(Counted(), "1");
    // Nothing ticked: nothing runs, nothing counted.
    w->CheckBoxVer->setChecked(false);
    w->Button2Click();
    EXPECT_EQ(Text(w->Msg), NoRunItemText);
    EXPECT_EQ(Counted(), "1");
  }
}

// Auto-run waits for the next chip before every pass, the first included.
TEST_F(SonixFrameTest, AutoRunWaitsBeforeEachPass) {
  new TMainForm;
  for (const Window& win : kWindows) {
    SCOPED_TRACE(win.name);
    Opened o = Open(win, 8);
    auto& w = o.w;
    auto chip = o.chip;
    settings.autoRun = true;
    settings.answers = {1, 1, 0};
    settings.waits = 0;
    std::vector<std::string> countsAtWait;
    settings.onWait = [&] {
      countsAtWait.push_back(Counted());
      chip->cells.assign(chip->cells.size(), 0xFFFF);
    };
    w->Button2Click();
    EXPECT_EQ(countsAtWait, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(Counted(), "2");
    EXPECT_EQ(settings.waitGndPin, 16);
    EXPECT_EQ(settings.waitMask, w->Row().MaskLo);
    settings.autoRun = false;
    settings.onWait = nullptr;
  }
}

// An entry without a length, or one the buffer cannot hold, is refused at
// start naming "len=": no image, no security bit before the buffer.
TEST_F(SonixFrameTest, EntryWithoutLengthIsRefused) {
  for (const Window& win : kWindows) {
    SCOPED_TRACE(win.name);
    const std::string key = std::string(win.params).substr(0, std::string(win.params).find(" len="));
    for (const std::string& params : {key, key + " len=0", key + " len=-4", key + " len=4194305"}) {
      SCOPED_TRACE(params);
      std::unique_ptr<TSonixFrame> w(win.make());
      StartEntry(*w, params);
      EXPECT_LT(w->CurrentRow(), 0);
      const std::string refusal = Text(w->Msg);
      EXPECT_NE(refusal.find("len="), std::string::npos) << refusal;
      w->WriteClick();
      w->Button2Click();
      EXPECT_EQ(Text(w->Msg), refusal);
      EXPECT_EQ(Trace(), test::Texts{});
    }
  }
}

// Without a programmer the start and the operations say so and send nothing.
TEST_F(SonixFrameTest, NoProgrammer) {
  for (const Window& win : kWindows) {
    SCOPED_TRACE(win.name);
    Ep3->Connected = 0;
    std::unique_ptr<TSonixFrame> w(win.make());
    StartEntry(*w, win.params);
    EXPECT_EQ(Text(w->Msg), QString::fromUtf8(win.notConnected).toStdString());
    w->BlankClick();
    EXPECT_EQ(Text(w->Msg), QString::fromUtf8(win.notConnected).toStdString());
    EXPECT_EQ(Trace(), test::Texts{});
    Ep3->Connected = 1;
  }
}

// Program and Verify need the buffer window: without one they say so, touch
// no chip, and Run counts nothing.
TEST_F(SonixFrameTest, ProgramWithoutBufferWindowIsRefused) {
  for (const Window& win : kWindows) {
    SCOPED_TRACE(win.name);
    vp->ClearSocket();
    std::unique_ptr<TSonixFrame> w(win.make());
    StartEntry(*w, win.params);
    auto chip = InsertSonix(win.part);
    CloseBufferWindows();
    ASSERT_EQ(FileWin, nullptr);
    // Program and Verify fail the step (Run stops there); AutoClick only says so.
    for (auto handler : {&TSonixFrame::WriteClick, &TSonixFrame::VerifyClick, &TSonixFrame::AutoClick}) {
      OpAbort = 0;
      dialogs.Clear();
      (w.get()->*handler)();
      EXPECT_EQ(dialogs.LastText(), "必须打开文件才能执行写操作！");
      EXPECT_EQ(OpAbort, handler == &TSonixFrame::AutoClick ? 0 : 1);
    }
    w->Button2Click();
    EXPECT_EQ(dialogs.LastText(), "必须打开文件才能执行写操作！");
    EXPECT_EQ(chip->entries, 0);
    EXPECT_NE(Text(w->Msg), "Complete!");
  }
}

// The windows keep no options: the ".CON" file the PIC windows keep for the
// same buffer file stays as it was.
TEST_F(SonixFrameTest, ClosingLeavesTheConFileAlone) {
  const std::string con = "CONFIG  ";
  const std::string path = WriteFile("noname.CON", con);
  for (const Window& win : kWindows) {
    SCOPED_TRACE(win.name);
    std::unique_ptr<TSonixFrame> w(win.make());
    StartEntry(*w, win.params);
    w->close();
    EXPECT_EQ(ReadFile(path), con);
    EXPECT_EQ(vp->VccMv(), 0);
  }
}

}  // namespace
