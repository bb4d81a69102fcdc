// TLpc90x on the virtual programmer: the serial primitives and the window's
// sequences as streams, the LPC90x/91x model in every package, the status
// checks and the handlers that refuse.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <fstream>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/Selection.h"
#include "families/mcs51/lpcicp/Lpc901.h"
#include "families/mcs51/lpcicp/LpcWindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "platform/Modal.h"
#include "protocol/LpcIcpBits.h"
#include "sim/mcs51/LpcIcpChips.h"
#include "sim/SocketChips.h"
#include "support/Fixture.h"

namespace {

using Texts = std::vector<std::string>;
using test::Count;
using test::Find;

const char* const kDip8 = "LPC901 1 pkg=8 len=1024";
const char* const kPins14 = "LPC901 1 pkg=14 len=1024";
const char* const kPins16 = "LPC901 1 pkg=16 len=2048";

class Lpc90xTest : public test::LpcWindowTest<TLpc90x> {
 protected:
  std::shared_ptr<sim::Lpc90xChip> InsertChip(int pins = 8, int flash = 0x400) {
    chip = std::make_shared<sim::Lpc90xChip>(pins, flash, 0x01);
    sim::Place(*vp, chip);
    return chip;
  }
  void StartOn(const std::string& params) { LpcWindowTest::StartOn(params, "PHILIPS: P89LPC901"); }
  // One byte as the engine sends it.
  static std::string Sent(int b) { return "38 " + test::Byte(Lpc90xBits::Reverse(static_cast<std::uint8_t>(b))); }
  static Texts Pair(int code, int value) { return {Sent(code), Sent(value)}; }
  static Texts Rounds(int n, const char* wait) {
    Texts t;
    for (int i = 0; i < n; ++i) t.insert(t.end(), {Sent(0x0F), "39", wait});
    return t;
  }

  std::shared_ptr<sim::Lpc90xChip> chip;
};

TEST_F(Lpc90xTest, RegisteredUnderItsKeyWithItsFormDefaults) {
  ASSERT_TRUE(FamilyWindowBuilt("LPC901"));
  TFamilyForm* form = FamilyWindowFor("LPC901");
  ASSERT_NE(dynamic_cast<TLpc90x*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowName(1), "LPC901 DIP8");
  DestroyFamilyWindows();
  EXPECT_EQ(w->windowTitle().toStdString(), "90x");
  EXPECT_EQ(w->Ucfg1FromBoxes(), 0x03);
  ASSERT_EQ(w->StringGrid1->rowCount(), 6);
  EXPECT_EQ(w->StringGrid1->item(5, 0)->text().toStdString(), "SEC3");
  EXPECT_TRUE(w->Button3->isHidden());
  EXPECT_FALSE(w->Read1->isHidden());
}

TEST_F(Lpc90xTest, BytesGoOutReversedAndStatusComesBackReversed) {
  EXPECT_EQ(TLpc90x::ReverseBits(0x01), 0x80);
  EXPECT_EQ(TLpc90x::ReverseBits(0x0F), 0xF0);
  EXPECT_EQ(TLpc90x::ReverseBits(0x6C), 0x36);
  InsertChip();
  StartOn(kDip8);
  // The chip's good status F0h arrives as 0Fh.
  w->EnterProgramMode();
  TLpc90x::SendByte(0x0F);
  TLpc90x::Capture();
  UsbFlush();
  ASSERT_TRUE(UsbTryRead64(UsbReply));
  EXPECT_EQ(UsbReply[0], 0x0F);
  EXPECT_EQ(Queued([] { TLpc90x::SendByte(0x01); }), Texts{"38 80"});
  EXPECT_EQ(Queued([] { TLpc90x::Capture(); }), Texts{"39"});
}

TEST_F(Lpc90xTest, SequencesAsStreams) {
  InsertChip();
  StartOn(kDip8);
  // The entry: VCC off, lines 3, 2, 1 low, VCC on pin 17, seven pulses on line 3.
  Texts entry{"0e 15 00 00", "1b", "0a 12 03", "0a 12 02", "0a 12 01", "0e 15 11 00", "1b", "08 11"};
  for (int i = 0; i < 7; ++i) entry.insert(entry.end(), {"0a 12 83", "0a 12 03"});
  entry.insert(entry.end(), {"0a 12 83", "19"});
  EXPECT_EQ(Queued([this] { w->EnterProgramMode(); }), entry);
  EXPECT_TRUE(chip->entered);

  // A page.
  for (int i = 0; i < 16; ++i) DataBuffer[0x110 + i] = static_cast<unsigned char>(0xC0 + i);
  const Texts program = Queued([this] { w->WriteClick(); });
  Texts page = Join({Pair(0x0E, 0x00), Pair(0x08, 0x00)});
  for (int i = 0; i < 16; ++i) page = Join({page, Pair(0x04, 0xC0 + i)});
  page = Join({page, Pair(0x08, 0x1F), Pair(0x0A, 0x01), Pair(0x0E, 0x48), Rounds(4, "1a"), {"07"}});
  EXPECT_GE(Find(program, page), 0);
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->flash[0x11F], 0xCF);

  // One configuration byte: eight status rounds.
  const Texts config = Queued([this] { w->ConfigClick(); });
  EXPECT_GE(Find(config, Join({Pair(0x0E, 0x6C), Pair(0x08, 0x00), Pair(0x0C, 0x03), Rounds(8, "1a"), {"07"}})), 0);
  EXPECT_EQ(Count(config, "07"), 1 + 7);  // the ID read, then seven bytes
  EXPECT_EQ(Text(), "OK!");

  // One blank-check block: 34 captures.
  chip->flash.assign(0x400, 0x00);
  const Texts blank = Queued([this] { w->BlankClick(); });
  Texts block = Join({Pair(0x0A, 0x00), Pair(0x0E, 0x19), Rounds(32, "19")});
  for (int i = 0; i < 2; ++i) block = Join({block, {Sent(0x05), "39", "19"}});
  block.push_back("07");
  EXPECT_GE(Find(blank, block), 0);
  EXPECT_EQ(Count(blank, "39"), 19 + 34 * (0x400 / 32));
  EXPECT_EQ(Text(), "Blank OK");

  // Erase: ten 10 ms waits, two status rounds, VCC off, then the reply.
  const Texts erase = Queued([this] { w->EraseClick(); });
  const Texts tail = Join({Pair(0x0E, 0x72), Texts(10, "1b"), Rounds(2, "1a"), {"0e 15 00 00", "1b", "07"}});
  ASSERT_GE(erase.size(), tail.size());
  EXPECT_EQ(Texts(erase.end() - static_cast<long>(tail.size()), erase.end()), tail);
  EXPECT_EQ(Text(), "OK");
}

TEST_F(Lpc90xTest, RoundTripsInEveryPackage) {
  struct Case {
    const char* params;
    int pins, flash;
    const char* bitstream;
    int vccPin, gndPin;
    std::uint64_t mask;
    int diagrams;
  } cases[] = {
      {kDip8, 8, 0x400, "lpc901.bit", 17, 24, 0x00ff0000ull, 0},
      {kPins14, 14, 0x400, "lpc910.bit", 30, 10, 0x3f8001fc0ull, 1},
      {kPins16, 16, 0x800, "lpc910.bit", 30, 10, 0x3fc003fc0ull, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vp->ClearSocket();
    InsertChip(c.pins, c.flash);
    std::fill(chip->flash.begin(), chip->flash.end(), 0x77);
    diagrams = 0;
    StartOn(c.params);
    EXPECT_EQ(w->OwnBitstream, c.bitstream);
    EXPECT_EQ(w->VccPin, c.vccPin);
    EXPECT_EQ(w->GndPin, c.gndPin);
    EXPECT_EQ(PinMask(w->MaskLo, w->MaskHi), c.mask);
    EXPECT_EQ(diagrams, c.diagrams);
    for (int i = 0; i < c.flash; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 13 + 5);
    w->StringGrid1->item(0, 1)->setText("2a");
    w->StringGrid1->item(5, 1)->setText("01");
    w->Button1Click();
    EXPECT_EQ(Text(), "Complete!");
    EXPECT_EQ(chip->erases, 1);
    EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer));
    EXPECT_EQ(chip->config[1], 0x2A);
    EXPECT_EQ(chip->config[11], 0x01);
    w->ReadConfigClick();
    EXPECT_EQ(Text(), "03,2a,00,00,00,00,00,00,00,00,00,01,00,00,00,00,15,dd,01,");
    w->IDClick();
    EXPECT_EQ(Text(), "ID: 15,dd,01");
    w->BlankClick();
    EXPECT_EQ(Text(), "Not a blank chip！");
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(Lpc90xTest, LengthNotAMultipleOfTheBlock) {
  InsertChip();
  StartOn("LPC901 1 pkg=8 len=40");
  std::fill_n(DataBuffer, 64, 0x33);
  vp->ClearTrace();
  w->WriteClick();
  EXPECT_EQ(chip->pagesProgrammed, 3);  // 0, 16, 32
  EXPECT_EQ(chip->flash[47], 0x33);
  EXPECT_EQ(chip->flash[48], 0x00);
  vp->ClearTrace();
  w->EraseClick();
  w->BlankClick();
  EXPECT_EQ(Count(vp->CommandTexts(), "07"), 1 + 1 + 1 + 2);  // two IDs, the erase, blocks 0 and 32
}

// The model takes nothing from a stream that is not the window's: a wrong
// pulse count, a line high at power-up, the wrong design or supply.
TEST_F(Lpc90xTest, ModelEntersOnlyOnItsEntry) {
  const auto pulses = [](int n, int highLine) {
    return [n, highLine] {
      Ep3->SelectVccPin(0);
      for (int line : {3, 2, 1}) SetReg12(line);
      if (highLine) SetReg12Flag(highLine);
      Ep3->SelectVccPin(17);
      for (int i = 0; i < n; ++i) {
        SetReg12Flag(3);
        SetReg12(3);
      }
      SetReg12Flag(3);
    };
  };
  struct Case {
    const char* name;
    const char* params;
    std::function<void()> entry;
    bool entered;
  } cases[] = {
      {"seven pulses", kDip8, pulses(7, 0), true},
      {"six pulses", kDip8, pulses(6, 0), false},
      {"eight pulses", kDip8, pulses(8, 0), false},
      {"line 1 high at power-up", kDip8, pulses(7, 1), false},
      {"the 14-pin bitstream", kPins14, [this] { w->EnterProgramMode(); }, false},
      {"5 V", kDip8, [this] {
         Ep3->SetVcc(5000);
         w->EnterProgramMode();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vp->ClearSocket();
    InsertChip(8);
    StartOn(c.params);
    c.entry();
    UsbFlush();
    EXPECT_EQ(chip->entered, c.entered);
  }
}

// Failing statuses and a chip that stays busy, each with its own text.
TEST_F(Lpc90xTest, StatusDecidesEachStep) {
  InsertChip();
  StartOn(kDip8);
  chip->eraseUs = 200000;
  w->EraseClick();
  EXPECT_EQ(Text(), "Stoped by error！");
  EXPECT_EQ(OpAbort, 1);

  // Mended: a later configuration byte that fails stops Config too.
  vp->ClearSocket();
  InsertChip();
  StartOn(kDip8);
  chip->configUs = 10000;
  OpAbort = 0;
  w->ConfigClick();
  EXPECT_EQ(Text(), "Stoped by error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->configWrites, 1);
  EXPECT_EQ(vp->VccPin(), 0);

  // A protected sector answers the program with a failing status: Program stops there.
  vp->ClearSocket();
  InsertChip();
  StartOn(kDip8);
  chip->config[LpcConfig::Sec0 + 1] = 0x02;
  std::fill_n(DataBuffer, 0x400, 0x5A);
  OpAbort = 0;
  w->WriteClick();
  EXPECT_EQ(Text(), "Pro error！");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->pagesProgrammed, 16);  // sector 0 went in
  EXPECT_EQ(chip->flash[0x100], 0x00);
}

TEST_F(Lpc90xTest, RunCodeLeavesTheChipRunning) {
  InsertChip();
  StartOn(kDip8);
  w->ReadConfigClick();
  const int runsBefore = chip->runStarts;
  w->VerifyClick();
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(vp->VccPin(), 17);
  EXPECT_FALSE(chip->entered);
  EXPECT_EQ(chip->runStarts, runsBefore + 1);
  // The next operation cycles the power into programming mode; closing switches it off.
  w->IDClick();
  EXPECT_EQ(Text(), "ID: 15,dd,01");
  EXPECT_EQ(vp->VccPin(), 0);
  w->VerifyClick();
  w->close();
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(Lpc90xTest, SignatureChecksTwoBytes) {
  struct Case {
    const char* params;
    std::vector<int> answers;
    bool erased;
    Texts questions;
  } cases[] = {
      {"LPC901 1 pkg=8 len=1024 #15,dd,77,00", {}, true, {}},
      {"LPC901 1 pkg=8 len=1024 #15,de,01,00", {platform::mrNo}, false, {"Error of device type number  Yes/No?"}},
      {"LPC901 1 pkg=8 len=1024 #15,de,01,00", {platform::mrYes}, true, {"Error of device type number  Yes/No?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vp->ClearSocket();
    InsertChip();
    chip->flash[0] = 0x44;
    StartOn(c.params);
    dialogs.Clear();
    dialogs.answers.assign(c.answers.begin(), c.answers.end());
    w->EraseClick();
    EXPECT_EQ(chip->erases == 1, c.erased);
    EXPECT_EQ(dialogs.Texts(), c.questions);
  }
}

// Mended: the test button asks before it writes, after the contact check.
TEST_F(Lpc90xTest, Button2AsksFirst) {
  InsertChip();
  StartOn(kDip8);
  dialogs.answers = {platform::mrNo};
  vp->ClearTrace();
  w->Button2Click();
  EXPECT_EQ(dialogs.Texts(), Texts{"Button2 writes 12h into configuration byte 0 (UCFG1). Write it?"});
  EXPECT_EQ(chip->configWrites, 0);
  EXPECT_TRUE(vp->CommandTexts().empty());
  dialogs.answers = {platform::mrYes};
  w->Button2Click();
  EXPECT_EQ(chip->config[0], 0x12);
  EXPECT_EQ(Text(), "70,");  // busy during the write, as the first status was taken
  EXPECT_EQ(vp->VccPin(), 0);
}

// Mended: no flash read exists here; Read leaves the buffer alone.
TEST_F(Lpc90xTest, ReadRefusesAndKeepsTheBuffer) {
  InsertChip();
  StartOn(kDip8);
  std::fill_n(DataBuffer, 0x400, 0xA7);
  vp->ClearTrace();
  w->ReadRom();
  EXPECT_EQ(Text(), "The flash of these parts cannot be read in circuit: the buffer is left as it was.");
  EXPECT_TRUE(std::all_of(DataBuffer, DataBuffer + 0x400, [](unsigned char b) { return b == 0xA7; }));
  EXPECT_TRUE(vp->CommandTexts().empty());
}

TEST_F(Lpc90xTest, StartsAndHandlersThatRefuse) {
  struct Case {
    const char* params;
    const char* names;
  } cases[] = {
      {"LPC901 1 pkg=20 len=1024", "pkg="},
      {"LPC901 1 len=1024", "pkg="},
      {"LPC901 1 pkg=8", "len="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vp->ClearSocket();
    InsertChip();
    StartOn(c.params);
    EXPECT_NE(Text().find(c.names), std::string::npos) << Text();
    vp->ClearTrace();
    for (auto handler : {&TLpc90x::EraseClick, &TLpc90x::WriteClick, &TLpc90x::Button1Click, &TLpc90x::VerifyClick})
      (w.get()->*handler)();
    EXPECT_TRUE(vp->CommandTexts().empty());
    EXPECT_EQ(chip->entries, 0);
  }
  // A cell that is no hex byte: nothing written.
  vp->ClearSocket();
  InsertChip();
  StartOn(kDip8);
  w->StringGrid1->item(1, 1)->setText("x1");
  vp->ClearTrace();
  w->ConfigClick();
  EXPECT_EQ(Text(), "Status: \"x1\" is not a hex byte! Nothing written.");
  EXPECT_TRUE(vp->CommandTexts().empty());
  // Program without a buffer window.
  CloseBufferWindows();
  dialogs.Clear();
  w->WriteClick();
  EXPECT_EQ(dialogs.Texts(), Texts{"必须打开文件才能执行写操作！"});
  EXPECT_TRUE(vp->CommandTexts().empty());
}

// The road of every shipped entry: its chip by its socket name, then Run
// (Erase, Blank, Program, Config) with a pattern as large as the entry says,
// and the configuration read back. The flash has no read: Blank finds it used.
TEST_F(Lpc90xTest, EveryShippedEntryOnItsChip) {
  std::ifstream list(std::string(BURNIX_SOURCE_DIR) + "/data/devices.txt");
  std::string line;
  int entries = 0;
  while (std::getline(list, line)) {
    const auto comma = line.find(",LPC901 ");
    if (line.empty() || line[0] == '#' || comma == std::string::npos) continue;
    const std::string device = line.substr(line.rfind(' ', comma) + 1, comma - line.rfind(' ', comma) - 1);
    const std::string params = line.substr(comma + 1);
    SCOPED_TRACE(device + ": " + params);
    std::string socketName = "lpc" + device.substr(device.size() - 3);
    vp->ClearSocket();
    ASSERT_TRUE(sim::InsertSocketChip(*vp, socketName)) << socketName;
    Choose(params, "PHILIPS: " + device);
    w->StartSession();
    ASSERT_GE(w->CurrentRow(), 0) << Text();
    const int size = w->LastAddress + 1;
    for (int i = 0; i < size; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 5 + 1);
    w->Button1Click();
    EXPECT_EQ(Text(), "Complete!");
    w->BlankClick();
    EXPECT_EQ(Text(), "Not a blank chip！");
    w->ReadConfigClick();
    EXPECT_EQ(Text().substr(0, 6), "03,00,");
    ++entries;
  }
  EXPECT_GT(entries, 0);
}

}  // namespace
