// TP89lpc932 on the virtual programmer: the interface primitives and the
// window's sequences as streams, the P89LPC93x/92x model answering only to
// its entry and its register protocol, round trips in both rows, and the
// starts and handlers that refuse.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/Selection.h"
#include "families/mcs51/lpcicp/LpcWindowSupport.h"
#include "families/mcs51/lpcicp/Phi89lpc932.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "platform/Modal.h"
#include "sim/mcs51/LpcIcpChips.h"
#include "sim/SocketChips.h"

namespace {

using Texts = std::vector<std::string>;
using test::Count;
using test::Find;

const char* const kDip28 = "P89LPC932 1 vcc=3300 sec=64 len=8192";
const char* const kDip20 = "P89LPC932 2 vcc=3300 sec=64 len=8192";

class P89lpc932Test : public test::LpcWindowTest<TP89lpc932> {
 protected:
  std::shared_ptr<sim::P89Lpc93xChip> InsertChip(bool dip28 = true, int flash = 0x2000) {
    chip = std::make_shared<sim::P89Lpc93xChip>(dip28 ? sim::LpcDip28() : sim::LpcDip20(), flash, 0x32);
    sim::Place(*vp, chip);
    return chip;
  }
  void StartOn(const std::string& params) { LpcWindowTest::StartOn(params, "PHILIPS: P89LPC932(DIP28)"); }
  bool ChipHolds(int length) const {
    for (int i = 0; i < length; ++i)
      if (chip->flash[static_cast<std::size_t>(i)] != DataBuffer[i]) return false;
    return true;
  }
  static Texts Pulse() { return {"0a 12 83", "0a 12 03"}; }
  static Texts WriteByte(int v) { return Join({{"11 " + test::Byte(v)}, Pulse()}); }
  static Texts Select(int reg) { return {"10 " + test::Byte(reg)}; }
  static Texts Clocked() { return Join({Pulse(), Pulse(), {"02"}}); }
  static Texts Repeat(const Texts& t, int n) {
    Texts out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), t.begin(), t.end());
    return out;
  }
  // The entry after the bitstream: VCC off, the lines, VCC on pin 30, five
  // pulses on line 2, line 2 high.
  static Texts Entry() {
    return Join({{"0e 15 00 00", "1b", "0a 12 02", "0a 12 03", "0a 12 81", "0e 15 1e 00", "1b", "08 1e", "1d"},
                 Repeat({"0a 12 82", "0a 12 02"}, 5),
                 {"0a 12 82", "19"}});
  }
  // The status polls of IcpWaitReady until the chip reported ready after `polls`.
  static Texts Polls(int polls) { return Repeat(Join({Clocked(), {"07"}}), polls); }

  std::shared_ptr<sim::P89Lpc93xChip> chip;
};

TEST_F(P89lpc932Test, RegisteredUnderItsKeyWithItsFormDefaults) {
  ASSERT_TRUE(FamilyWindowBuilt("P89LPC932"));
  TFamilyForm* form = FamilyWindowFor("P89LPC932");
  ASSERT_NE(dynamic_cast<TP89lpc932*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowName(1), "1: DIP28");
  EXPECT_EQ(form->DeviceRowName(2), "2: DIP20");
  EXPECT_EQ(form->DeviceRowName(4), "4: DIP8");
  DestroyFamilyWindows();
  EXPECT_EQ(w->windowTitle().toStdString(), "Philip P89LPC93x/92x");
  EXPECT_EQ(w->Ucfg1FromBoxes(), 0x07);
  ASSERT_EQ(w->StringGrid1->rowCount(), 10);
  EXPECT_EQ(w->StringGrid1->item(0, 0)->text().toStdString(), "Vector");
  EXPECT_EQ(w->StringGrid1->item(9, 0)->text().toStdString(), "SEC7");
  EXPECT_EQ(w->StringGrid1->item(5, 1)->text().toStdString(), "00");
  EXPECT_TRUE(w->Read1->isHidden());
  EXPECT_TRUE(w->Blank->isHidden());
  EXPECT_TRUE(w->Button3->isHidden());
}

TEST_F(P89lpc932Test, PrimitivesAndEntryQueueTheirStreams) {
  EXPECT_EQ(Queued([] { TP89lpc932::IcpWritePort(2); }), Select(2));
  EXPECT_EQ(Queued([] { TP89lpc932::IcpWriteByte(0x5A); }), WriteByte(0x5A));
  EXPECT_EQ(Queued([] { TP89lpc932::IcpClockByte(); }), Clocked());
  EXPECT_EQ(Queued([] { TP89lpc932::IcpSetAddress(0x1234); }),
            Join({{"0a 12 01"}, Select(0), WriteByte(0x34), Select(1), WriteByte(0x12)}));

  InsertChip();
  StartOn(kDip28);
  // Another window's bitstream in the box: the entry loads the window's own first.
  LastBitstreamPath = "elsewhere.bit";
  const Texts entry = Queued([this] { w->EnterProgramMode(); });
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(entry.front().rfind("0e 21", 0), 0u) << entry.front();
  const long at = Find(entry, Entry());
  ASSERT_GE(at, 0);
  EXPECT_EQ(static_cast<std::size_t>(at) + Entry().size(), entry.size());
  EXPECT_TRUE(chip->entered);
  EXPECT_EQ(chip->entries, 1);
}

TEST_F(P89lpc932Test, HandlersSendTheirSequences) {
  InsertChip();
  StartOn(kDip28);

  // Read Sta: the entry, 0x6C with index 0, then 19 single clocks with their captures.
  const Texts readSta = Queued([this] { w->ReadConfigClick(); });
  EXPECT_EQ(readSta, Join({Entry(), {"0a 12 01"}, Select(3), WriteByte(0x6C), Select(0), WriteByte(0), {"0a 12 81"},
                           Select(2), Repeat(Join({Pulse(), {"02"}}), 19), {"07", "0e 15 00 00", "1b"}}));

  // A read chunk: the read command, then 64 clocked bytes.
  const Texts read = Queued([this] { w->ReadRom(); });
  const Texts chunk = Join({{"0a 12 01"}, Select(3), WriteByte(0x80), {"0a 12 81"}, Select(2), Repeat(Clocked(), 64),
                            {"07"}});
  EXPECT_GE(Find(read, chunk), 0);
  EXPECT_EQ(Count(read, "02"), 64 * (0x2000 / 64));
  // Blank and Verify select the command register before the frame.
  const Texts blank = Queued([this] { w->BlankClick(); });
  EXPECT_GE(Find(blank, Join({Select(3), {"0a 12 01"}, WriteByte(0x80), {"0a 12 81"}, Select(2)})), 0);
  EXPECT_EQ(Text(), "Blank OK");

  // A page: load command, position 0, the bytes with four clocks each, the
  // address, the program command, the status polls (ready at the third).
  std::fill_n(DataBuffer, 0x2000, 0x00);
  DataBuffer[0x40] = 0xA5;
  DataBuffer[0x7F] = 0x3C;
  const Texts program = Queued([this] { w->WriteClick(); });
  Texts page = Join({{"0a 12 01"}, Select(3), WriteByte(0x00), Select(0), WriteByte(0x00), Select(2)});
  for (int i = 0; i < 64; ++i) page = Join({page, WriteByte(DataBuffer[0x40 + i]), Pulse(), Pulse(), Pulse()});
  page = Join({page, {"0a 12 01"}, Select(0), WriteByte(0x40), Select(1), WriteByte(0x00), {"0a 12 01"}, Select(3),
               WriteByte(0x48), {"0a 12 81"}, Polls(3)});
  EXPECT_GE(Find(program, page), 0);
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->flash[0x40], 0xA5);
  EXPECT_EQ(chip->flash[0x7F], 0x3C);

  // Erase: command register, frame, 0x72, frame high, the polls, frame high, VCC off.
  const Texts erase = Queued([this] { w->EraseClick(); });
  const Texts eraseTail = Join({Entry(), {"1a", "0e 1f 00 00", "07"}, Select(3), {"0a 12 01"}, WriteByte(0x72),
                                {"0a 12 81"}, Polls(5), {"0a 12 81", "0e 15 00 00", "1b"}});
  ASSERT_GE(erase.size(), eraseTail.size());
  EXPECT_EQ(Texts(erase.end() - static_cast<long>(eraseTail.size()), erase.end()), eraseTail);
  EXPECT_EQ(Text(), "END");
  EXPECT_EQ(chip->flash[0x40], 0x00);

  // Each configuration byte in a power cycle of its own.
  const Texts config = Queued([this] { w->ConfigClick(); });
  const Texts oneByte = Join({Entry(), {"0a 12 01"}, Select(3), WriteByte(0x6C), Select(0), WriteByte(8), Select(2),
                              WriteByte(0x00), {"0a 12 81"}, Select(3), Polls(3)});
  EXPECT_GE(Find(config, oneByte), 0);
  EXPECT_EQ(Count(config, "0e 15 1e 00"), 1 + 11);  // the ID read, then 11 bytes
  EXPECT_EQ(Text(), "OK");
}

TEST_F(P89lpc932Test, RoundTripsInBothRows) {
  struct Case {
    const char* params;
    bool dip28;
    int flash;
  } cases[] = {{kDip28, true, 0x2000}, {kDip20, false, 0x2000}, {"P89LPC932 2 vcc=3000 sec=64 len=2048", false, 0x800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vp->ClearSocket();
    InsertChip(c.dip28, c.flash);
    std::fill(chip->flash.begin(), chip->flash.end(), 0x5A);  // a used chip
    StartOn(c.params);
    for (int i = 0; i < c.flash; ++i) DataBuffer[i] = static_cast<unsigned char>((i * 37 + 11) ^ (i >> 8));
    w->EraseClick();
    EXPECT_EQ(Text(), "END");
    w->BlankClick();
    EXPECT_EQ(Text(), "Blank OK");
    w->WriteClick();
    EXPECT_EQ(Text(), "OK");
    EXPECT_TRUE(ChipHolds(c.flash));
    EXPECT_EQ(chip->pagesProgrammed, c.flash / 64);
    w->VerifyClick();
    EXPECT_EQ(Text(), "OK");
    EXPECT_EQ(OpAbort, 0);
    const std::vector<unsigned char> written(DataBuffer, DataBuffer + c.flash);
    std::fill_n(DataBuffer, c.flash, 0xEE);
    w->ReadRom();
    EXPECT_EQ(Text(), "OK");
    EXPECT_TRUE(std::equal(written.begin(), written.end(), DataBuffer));
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(P89lpc932Test, ConfigurationWrittenAndReadBack) {
  InsertChip();
  StartOn(kDip28);
  w->CheckBox1->setChecked(false);  // FOSC0
  w->CheckBox6->setChecked(true);   // BOE
  w->StringGrid1->item(0, 1)->setText("1f");
  w->StringGrid1->item(1, 1)->setText(" 3");
  w->StringGrid1->item(9, 1)->setText("a5");
  w->ConfigClick();
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->config[0], 0x26);
  EXPECT_EQ(chip->config[1], 0x1F);
  EXPECT_EQ(chip->config[2], 0x03);
  EXPECT_EQ(chip->config[15], 0xA5);
  w->ReadConfigClick();
  EXPECT_EQ(Text(), "26,1f,03,00,00,00,00,00,00,00,00,00,00,00,00,a5,15,dd,32,");
  // Read Sta leaves the boxes and the grid as they are.
  EXPECT_FALSE(w->CheckBox1->isChecked());
  w->IDClick();
  EXPECT_EQ(Text(), "ID: 15,dd,32");
  EXPECT_EQ(ReadIdBytes[1], 0xDD);
  // The CRC of the flash (hidden button).
  w->Button3Click();
  EXPECT_EQ(Text().size(), std::string("00,00,00,00,").size());
  EXPECT_NE(Text(), "ff,ff,ff,ff,");
}

// The Parts' edge cases.
TEST_F(P89lpc932Test, BoundsAndBlankness) {
  InsertChip();
  StartOn(kDip28);
  // Read, Blank and Verify end with the chunk of the buffer window's end.
  FileWin->SetLastAddress(0x7F);
  for (auto handler : {&TP89lpc932::ReadRom, &TP89lpc932::BlankClick, &TP89lpc932::VerifyClick}) {
    vp->ClearTrace();
    std::fill_n(DataBuffer, 0x2000, 0x00);
    (w.get()->*handler)();
    EXPECT_EQ(Count(vp->CommandTexts(), "02"), 128);
  }
  // Program covers the row whatever the buffer window shows.
  std::fill_n(DataBuffer, 0x2000, 0x11);
  w->WriteClick();
  EXPECT_EQ(chip->pagesProgrammed, 0x2000 / 64);
  EXPECT_EQ(chip->flash[0x1FFF], 0x11);

  // An erased cell reads 00h; one FFh byte is not blank, at its address.
  w->EraseClick();
  chip->flash[0x45] = 0xFF;
  FileWin->SetLastAddress(0x1FFF);
  w->BlankClick();
  EXPECT_EQ(Text(), "不空!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Edit6->text().toStdString(), "0045");
  EXPECT_EQ(vp->VccPin(), 0);
  std::fill_n(DataBuffer, 0x2000, 0x00);
  w->VerifyClick();
  EXPECT_EQ(Text(), "0045:出错! (文件=00,器件=ff)");

  // A length that is no multiple of 64: whole chunks and pages up to the first at or beyond the end.
  vp->ClearSocket();
  InsertChip();
  StartOn("P89LPC932 1 vcc=3300 sec=64 len=100");
  std::fill_n(DataBuffer, 0x200, 0x22);
  w->WriteClick();
  EXPECT_EQ(chip->pagesProgrammed, 2);
  EXPECT_EQ(chip->flash[127], 0x22);
  EXPECT_EQ(chip->flash[128], 0x00);
  vp->ClearTrace();
  w->VerifyClick();
  EXPECT_EQ(Count(vp->CommandTexts(), "02"), 128);
  EXPECT_EQ(Text(), "OK");
}

TEST_F(P89lpc932Test, SignatureCheck) {
  struct Case {
    const char* params;
    bool chipThere;
    std::vector<int> answers;
    bool programmed;
    int opAbort;
    Texts questions;
  } cases[] = {
      // No ID bytes in the entry: any chip.
      {kDip28, true, {}, true, 0, {}},
      {"P89LPC932 1 vcc=3300 sec=64 len=8192 #15,dd,32,00", true, {}, true, 0, {}},
      {"P89LPC932 1 vcc=3300 sec=64 len=8192 #15,dd,33,00", true, {platform::mrNo}, false, 1, {"型号不对，继续吗?"}},
      {"P89LPC932 1 vcc=3300 sec=64 len=8192 #15,dd,33,00", true, {platform::mrYes}, true, 0, {"型号不对，继续吗?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vp->ClearSocket();
    InsertChip();
    StartOn(c.params);
    dialogs.Clear();
    dialogs.answers.assign(c.answers.begin(), c.answers.end());
    OpAbort = 0;
    DataBuffer[0] = 0x42;
    w->WriteClick();
    EXPECT_EQ(chip->flash[0] == 0x42, c.programmed);
    EXPECT_EQ(OpAbort, c.opAbort);
    EXPECT_EQ(dialogs.Texts(), c.questions);
  }
}

// An empty socket reads FFh: a No ends Run with nothing counted and no "OK!".
TEST_F(P89lpc932Test, EmptySocketNoIsARefusalThatEndsRun) {
  InsertChip();
  StartOn("P89LPC932 1 vcc=3300 sec=64 len=8192 #15,dd,32,00");
  vp->ClearSocket();
  dialogs.answers = {platform::mrNo};
  w->Button1Click();
  EXPECT_EQ(dialogs.Texts(), Texts{"空插座，\n继续吗?"});
  EXPECT_NE(Text(), "OK!");
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(P89lpc932Test, RunStepsAsTicked) {
  InsertChip();
  StartOn(kDip28);
  std::fill(chip->flash.begin(), chip->flash.end(), 0x81);
  // Only Config: a chip neither erased nor programmed gets its configuration.
  w->CheckEra->setChecked(false);
  w->CheckWri->setChecked(false);
  w->StringGrid1->item(2, 1)->setText("02");
  w->Button1Click();
  EXPECT_EQ(Text(), "OK!");
  EXPECT_EQ(chip->erases, 0);
  EXPECT_EQ(chip->pagesProgrammed, 0);
  EXPECT_EQ(chip->config[8], 0x02);
  // Everything: the erase clears the security byte, the program is refused
  // nowhere, the configuration is written again.
  w->CheckEra->setChecked(true);
  w->CheckWri->setChecked(true);
  w->StringGrid1->item(2, 1)->setText("00");
  for (int i = 0; i < 0x2000; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 7);
  w->Button1Click();
  EXPECT_EQ(Text(), "OK!");
  EXPECT_TRUE(ChipHolds(0x2000));
  // A protected sector takes no page: Verify, which Run does not do, finds it.
  w->StringGrid1->item(2, 1)->setText("02");
  w->ConfigClick();
  w->CheckEra->setChecked(false);
  w->CheckCon->setChecked(false);
  for (int i = 0; i < 0x2000; ++i) DataBuffer[i] = 0xFF;
  w->Button1Click();
  EXPECT_GT(chip->refusedPages, 0);
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Text().substr(0, 5), "0000:");
}

// The model takes nothing from a stream that is not the window's.
TEST_F(P89lpc932Test, ModelEntersOnlyOnItsEntry) {
  struct Case {
    const char* name;
    std::function<void()> entry;
    bool entered;
  } cases[] = {
      {"the window's", [this] { w->EnterProgramMode(); }, true},
      {"four pulses",
       [] {
         Ep3->SelectVccPin(0);
         SetReg12Flag(1);
         SetReg12(2);
         Ep3->SelectVccPin(30);
         for (int i = 0; i < 4; ++i) {
           SetReg12Flag(2);
           SetReg12(2);
         }
         SetReg12Flag(2);
       },
       false},
      {"line 1 low at power-up",
       [] {
         Ep3->SelectVccPin(0);
         SetReg12(1);
         SetReg12(2);
         Ep3->SelectVccPin(30);
         for (int i = 0; i < 5; ++i) {
           SetReg12Flag(2);
           SetReg12(2);
         }
         SetReg12Flag(2);
       },
       false},
      {"5 V", [this] {
         Ep3->SetVcc(5000);
         w->EnterProgramMode();
       },
       false},
      {"ground elsewhere", [this] {
         Ep3->SelectGndPin(20);
         w->EnterProgramMode();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vp->ClearSocket();
    InsertChip();
    StartOn(kDip28);
    c.entry();
    UsbFlush();
    EXPECT_EQ(chip->entered, c.entered);
  }
  // One clock a byte in the load: the bytes pile up in the first position.
  vp->ClearSocket();
  InsertChip();
  StartOn(kDip28);
  w->EnterProgramMode();
  SetReg12(1);
  TP89lpc932::IcpWritePort(3);
  TP89lpc932::IcpWriteByte(0x00);
  TP89lpc932::IcpWritePort(2);
  for (int i = 0; i < 4; ++i) TP89lpc932::IcpWriteByte(static_cast<std::uint8_t>(0x10 + i));
  TP89lpc932::IcpSetAddress(0);
  TP89lpc932::GiveCommand(0x48);
  UsbFlush();
  EXPECT_EQ(chip->flash[0], 0x13);
  EXPECT_EQ(chip->flash[1], 0x00);
}

// Mended: a chip still busy after the polls fails the step.
TEST_F(P89lpc932Test, BusyChipFailsTheStep) {
  struct Case {
    const char* name;
    void (TP89lpc932::*handler)();
    long long sim::LpcIcpChip::*time;
    int replies;  // the ID, the current check where the step has one, the 20 polls
  } cases[] = {
      {"Program", &TP89lpc932::WriteClick, &sim::LpcIcpChip::programUs, 1 + 1 + 20},
      {"Erase", &TP89lpc932::EraseClick, &sim::LpcIcpChip::eraseUs, 1 + 1 + 20},
      {"Config", &TP89lpc932::ConfigClick, &sim::LpcIcpChip::configUs, 1 + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vp->ClearSocket();
    InsertChip();
    StartOn(kDip28);
    (*chip).*c.time = 100000;
    OpAbort = 0;
    vp->ClearTrace();
    (w.get()->*c.handler)();
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(Text(), "Chip still busy after 20 polls (status 80)!");
    EXPECT_EQ(Count(vp->CommandTexts(), "07"), c.replies);
    EXPECT_EQ(vp->VccPin(), 0);
  }
  // Run stops at the busy step.
  vp->ClearSocket();
  InsertChip();
  StartOn(kDip28);
  chip->eraseUs = 100000;
  w->Button1Click();
  EXPECT_EQ(chip->pagesProgrammed, 0);
  EXPECT_EQ(chip->configWrites, 0);
  EXPECT_NE(Text(), "OK!");
}

// Mended: starts that would work nothing, or an unpowered chip, are refused.
TEST_F(P89lpc932Test, StartsThatRefuse) {
  struct Case {
    const char* params;
    const char* names;
  } cases[] = {
      {"P89LPC932 3 vcc=3300 sec=64 len=2048", "DIP14"},
      {"P89LPC932 4 vcc=3300 sec=64 len=2048", "DIP8"},
      {"P89LPC932 1 vcc=3300 len=8192", "sec="},
      {"P89LPC932 1 vcc=3300 sec=48 len=8192", "sec="},
      {"P89LPC932 1 vcc=3300 sec=64", "len="},
      {"P89LPC932 1 sec=64 len=8192", "vcc="},
      {"P89LPC932 1 vcc=5000 sec=64 len=8192", "vcc="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vp->ClearSocket();
    InsertChip();
    diagrams = 0;
    StartOn(c.params);
    EXPECT_NE(Text().find(c.names), std::string::npos) << Text();
    EXPECT_EQ(diagrams, 0);
    vp->ClearTrace();
    for (auto handler : {&TP89lpc932::EraseClick, &TP89lpc932::WriteClick, &TP89lpc932::ConfigClick,
                         &TP89lpc932::ReadConfigClick, &TP89lpc932::Button1Click}) {
      OpAbort = 0;
      (w.get()->*handler)();
    }
    EXPECT_TRUE(vp->CommandTexts().empty());
    EXPECT_EQ(chip->entries, 0);
  }
}

// Mended: a cell that is no hex byte writes nothing; Program needs the buffer window.
TEST_F(P89lpc932Test, BadCellAndMissingBufferWindowSendNothing) {
  InsertChip();
  StartOn(kDip28);
  w->StringGrid1->item(3, 1)->setText("zz");
  vp->ClearTrace();
  OpAbort = 0;
  w->ConfigClick();
  EXPECT_EQ(Text(), "SEC1: \"zz\" is not a hex byte! Nothing written.");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(vp->CommandTexts().empty());
  // In Run too: Erase goes, the configuration does not.
  w->CheckWri->setChecked(false);
  w->Button1Click();
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->configWrites, 0);
  EXPECT_NE(Text(), "OK!");

  for (const char* cell : {"5", "a", " 7f", "123"}) {
    std::uint8_t v = 0;
    EXPECT_TRUE(TP89lpc932::ParseHexByte(cell, v)) << cell;
  }
  std::uint8_t v = 0;
  EXPECT_TRUE(TP89lpc932::ParseHexByte("123", v));
  EXPECT_EQ(v, 0x12);
  for (const char* cell : {"", " ", "g1", "-1"}) EXPECT_FALSE(TP89lpc932::ParseHexByte(cell, v)) << cell;

  CloseBufferWindows();
  dialogs.Clear();
  vp->ClearTrace();
  w->WriteClick();
  EXPECT_EQ(dialogs.Texts(), Texts{"必须打开文件才能执行写操作！"});
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(vp->CommandTexts().empty());
}

}  // namespace
