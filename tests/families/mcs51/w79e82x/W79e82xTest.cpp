// TW79e82x1 on the virtual programmer: the line primitives and the entry as
// streams, the W79E82x model answering only to its entry code, the data flash
// and the configuration bytes, and the starts and handlers that refuse.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/Selection.h"
#include "families/mcs51/w79e82x/W79e82x.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Modal.h"
#include "protocol/EntryCodes.h"
#include "sim/SocketChips.h"
#include "sim/mcs51/W79e82xChip.h"

namespace {

using Texts = std::vector<std::string>;

class W79e82xTest : public test::Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    // The placement diagram of each start, clicked away.
    platform::SetModalHandler([this](QDialog&) {
      ++diagrams;
      return 1;
    });
    w = std::make_unique<TW79e82x1>();
  }
  void TearDown() override {
    platform::SetModalHandler(nullptr);
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  // A W79E825 (16 KB, 256 data bytes) on the adapter, every leg touching.
  std::shared_ptr<sim::W79e82xChip> InsertChip(int flash = 0x4000, int data = 0x100) {
    chip = std::make_shared<sim::W79e82xChip>(flash, data);
    sim::Place(*vp, chip);
    return chip;
  }
  void StartOn(const std::string& params) {
    Choose(params, "WINBOND: W79E825");
    w->StartSession();
    UsbFlush();
    vp->ClearTrace();
  }
  std::string Text() const { return w->Msg->text().toStdString(); }
  static Texts Shifted(std::uint8_t b) {
    Texts t;
    for (int bit = 7; bit >= 0; --bit) {
      t.push_back(b & (1 << bit) ? "0a 12 81" : "0a 12 01");
      t.push_back("0a 12 82");
      t.push_back("0a 12 02");
    }
    return t;
  }
  static void Pattern(int first, int length, int seed) {
    for (int i = 0; i < length; ++i) DataBuffer[first + i] = static_cast<unsigned char>((i * 29 + seed) ^ (i >> 8));
  }
  bool ChipHolds(int length) const {
    for (int i = 0; i < length; ++i)
      if (chip->flash[static_cast<std::size_t>(i)] != DataBuffer[i]) return false;
    return true;
  }

  std::unique_ptr<TW79e82x1> w;
  std::shared_ptr<sim::W79e82xChip> chip;
  int diagrams = 0;
};

const char* const kW79Dip20 = "W79E82X 2 vcc=5000 len=16384 ee=256";
const char* const kW79Dip28 = "W79E82X 1 vcc=5000 len=8192 ee=256";

TEST_F(W79e82xTest, RegisteredUnderItsKeyWithItsRows) {
  ASSERT_TRUE(FamilyWindowBuilt("W79E82X"));
  TFamilyForm* form = FamilyWindowFor("W79E82X");
  ASSERT_NE(dynamic_cast<TW79e82x1*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 5);
  EXPECT_EQ(form->DeviceRowName(1), "1: DIP28");
  EXPECT_EQ(form->DeviceRowName(2), "2: DIP20");
  DestroyFamilyWindows();
  EXPECT_EQ(w->windowTitle().toStdString(), "W79e82x");
  // Config with the boxes as the form has them: FOSC0, FOSC1, C6 and C7 ticked.
  EXPECT_EQ(w->Config1FromBoxes(), 0xFC);
  EXPECT_EQ(w->Config2FromBoxes(), 0x3F);
  EXPECT_FALSE(w->CheckBox3->isEnabled());
  EXPECT_FALSE(w->CheckBox4->isEnabled());
}

TEST_F(W79e82xTest, LinePrimitivesQueueTheirStreams) {
  EXPECT_EQ(Queued([] { TW79e82x1::ShiftOutByte(0xA5); }), Shifted(0xA5));
  EXPECT_EQ(Queued([] { TW79e82x1::SetAddress(0x1234); }),
            (Texts{"0a 12 01", "0a 12 02", "11 34", "0a 12 83", "0a 12 03", "0a 12 81", "11 12", "0a 12 83",
                   "0a 12 03"}));
  EXPECT_EQ(Queued([] { TW79e82x1::SetMode(6); }),
            (Texts{"0a 12 01", "0a 12 82", "11 06", "0a 12 83", "0a 12 03", "0a 12 81"}));
  EXPECT_EQ(Queued([] { TW79e82x1::ReadStrobe(); }),
            (Texts{"0a 12 87", "0a 12 04", "0a 12 05", "02", "0a 12 85", "0a 12 84", "0a 12 83", "0a 12 03",
                   "0a 12 07"}));
  EXPECT_EQ(Queued([] { TW79e82x1::ProgramByte(0x3C); }),
            (Texts{"11 3c", "0a 12 03", "0a 12 04", "1d", "0a 12 84", "0a 12 83", "0a 12 03"}));
}

// VCC off, the lines, VCC, VPP on the row's pin, the code, flushed.
Texts Entry(const std::vector<std::uint8_t>& code) {
  Texts t{"0e 15 00 00", "1b",          "0a 12 07",    "0a 12 06", "0a 12 01", "0a 12 02",
          "0a 12 03",    "0a 12 84",    "0a 12 85",    "0e 15 1e 00", "1b",    "08 1e",
          "0e 14 09 00"};
  for (std::uint8_t b : code) {
    for (int bit = 7; bit >= 0; --bit) {
      t.push_back(b & (1 << bit) ? "0a 12 81" : "0a 12 01");
      t.push_back("0a 12 82");
      t.push_back("0a 12 02");
    }
  }
  return t;
}

TEST_F(W79e82xTest, EntryEraseAndConfigStreams) {
  InsertChip();
  StartOn(kW79Dip20);
  const std::vector<std::uint8_t> code(EntryCodes::W79e82xDefault.begin(), EntryCodes::W79e82xDefault.end());
  EXPECT_EQ(Queued([this] { w->EnterProgramMode(); }), Entry(code));
  EXPECT_TRUE(chip->entered);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);

  vp->ClearTrace();
  w->EraseClick();
  const Texts erase = vp->CommandTexts();
  const Texts entry = Entry(code);
  ASSERT_GT(erase.size(), entry.size());
  const Texts afterEntry(std::search(erase.begin(), erase.end(), entry.begin(), entry.end()) + entry.size(), erase.end());
  const Texts address0 = Queued([] { TW79e82x1::SetAddress(0); });
  const Texts mode6 = Queued([] { TW79e82x1::SetMode(6); });
  EXPECT_EQ(afterEntry, Join({address0, mode6, {"11 ff", "0a 12 03", "0a 12 04", "1c", "0a 12 84", "0e 14 00 00",
                                                 "0e 15 00 00", "1b"}}));
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->erases, 1);

  vp->ClearTrace();
  w->ConfigClick();
  const Texts config = vp->CommandTexts();
  const Texts configAfterEntry(std::search(config.begin(), config.end(), entry.begin(), entry.end()) + entry.size(),
                               config.end());
  EXPECT_EQ(configAfterEntry,
            Join({Queued([] { TW79e82x1::SetAddress(0xFD00); }), Queued([] { TW79e82x1::SetMode(1); }),
                  Queued([] { TW79e82x1::ProgramByte(0xFC); }), Queued([] { TW79e82x1::ProgramByte(0x3F); }),
                  {"0e 14 00 00", "0e 15 00 00", "1b"}}));
  EXPECT_EQ(chip->config1, 0xFC);
  EXPECT_EQ(chip->config2, 0x3F);
}

TEST_F(W79e82xTest, RoundTripsWithAndWithoutDataFlash) {
  struct Case {
    const char* params;
    int flash, data;
    bool enEE;
    bool dataWritten;  // the data flash took the buffer's bytes at FC00h
  } cases[] = {
      {kW79Dip20, 0x4000, 0x100, true, true},
      {kW79Dip28, 0x2000, 0x100, true, true},
      // The box unticked, or no "ee=": no data-flash step, even with the box.
      {kW79Dip28, 0x2000, 0x100, false, false},
      {"W79E82X 2 vcc=5000 len=2048", 0x800, 0x100, true, false},
      {"W79E82X 2 vcc=5000 len=2048 ee=0", 0x800, 0x100, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vp->ClearSocket();
    InsertChip(c.flash, c.data);
    StartOn(c.params);
    w->EnEE->setChecked(c.enEE);
    Pattern(0, c.flash, 3);
    Pattern(TW79e82x1::DataFlashStart, 0x100, 11);
    w->WriteClick();
    EXPECT_EQ(Text(), "OK");
    EXPECT_TRUE(ChipHolds(c.flash));
    EXPECT_EQ(chip->writes, c.flash + (c.dataWritten ? 0x100 : 0));
    EXPECT_EQ(chip->data[5] == DataBuffer[TW79e82x1::DataFlashStart + 5], c.dataWritten);
    w->VerifyClick();
    EXPECT_EQ(Text(), "OK");
    EXPECT_EQ(OpAbort, 0);
    const std::vector<unsigned char> written(DataBuffer, DataBuffer + 0x10000);
    std::fill_n(DataBuffer, 0x10000, 0x5A);
    w->ReadRom();
    EXPECT_EQ(Text(), "OK");
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + c.flash, DataBuffer));
    const int fc = TW79e82x1::DataFlashStart;
    EXPECT_EQ(std::equal(written.begin() + fc, written.begin() + fc + 0x100, DataBuffer + fc), c.dataWritten);
    // The configuration bytes never enter the buffer.
    EXPECT_EQ(DataBuffer[TW79e82x1::ConfigAddress], 0x5A);
  }
}

// Read, Blank and Verify fetch whole 64-byte chunks up to the first chunk
// beyond the last address; Program writes exactly 0 to the last address.
TEST_F(W79e82xTest, ChunksAndProgramExtent) {
  InsertChip(0x800);
  StartOn("W79E82X 2 vcc=5000 len=100");
  w->EnEE->setChecked(false);
  for (auto handler : {&TW79e82x1::ReadRom, &TW79e82x1::BlankClick}) {
    vp->ClearTrace();
    (w.get()->*handler)();
    const Texts t = vp->CommandTexts();
    EXPECT_EQ(std::count(t.begin(), t.end(), "02"), 128);  // the chunks at 0 and 64
  }
  EXPECT_EQ(Text(), "Blank OK");
  Pattern(0, 0x200, 5);
  w->WriteClick();
  EXPECT_EQ(chip->writes, 100);
  EXPECT_EQ(chip->flash[99], DataBuffer[99]);
  EXPECT_EQ(chip->flash[100], 0xFF);
  // Verify compares the second chunk whole, past the last address.
  w->VerifyClick();
  char expected[64];
  std::snprintf(expected, sizeof expected, "0064:Error! (File=%02x,Chip=ff)", DataBuffer[100]);
  EXPECT_EQ(Text(), expected);
  EXPECT_EQ(w->Edit6->text().toStdString(), "0064");
  std::fill_n(DataBuffer + 100, 28, 0xFF);
  w->VerifyClick();
  EXPECT_EQ(Text(), "OK");
  w->BlankClick();
  EXPECT_EQ(Text(), "Not a blank chip!");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(W79e82xTest, BlankIgnoresTheDataFlashAndVerifyNamesIt) {
  InsertChip();
  StartOn(kW79Dip20);
  chip->data[3] = 0x00;
  w->BlankClick();
  EXPECT_EQ(Text(), "Blank OK");
  EXPECT_EQ(OpAbort, 0);
  std::fill_n(DataBuffer, 0x10000, 0xFF);
  w->VerifyClick();
  EXPECT_EQ(Text(), "Data verify error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Edit6->text().toStdString(), "fc03");
  chip->flash[0x123] = 0x12;
  w->VerifyClick();
  EXPECT_EQ(Text(), "0123:Error! (File=ff,Chip=12)");
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

// The blank check is the chip's, whatever file the buffer holds: a small
// file loaded (its end early in the program flash) leaves no programmed byte
// past it unseen.
TEST_F(W79e82xTest, BlankChecksTheWholeProgramFlashWhateverTheFile) {
  struct Case {
    int bufferLast;  // the buffer window's end, as a loaded file leaves it
    int programmed;  // the one byte programmed in the chip
    const char* shown;
  } cases[] = {{0x1DE, 0x200, "0200"}, {0x1DE, 0x3FFF, "3fff"}, {0xFFFF, 0x3FFF, "3fff"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.programmed);
    vp->ClearSocket();
    InsertChip();
    StartOn(kW79Dip20);
    FileWin->SetLastAddress(c.bufferLast);
    chip->flash[static_cast<std::size_t>(c.programmed)] = 0x00;
    OpAbort = 0;
    w->BlankClick();
    EXPECT_EQ(Text(), "Not a blank chip!");
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(w->Edit6->text().toStdString(), c.shown);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(W79e82xTest, ReadCfgTicksTheBoxesButNotTheDisabledOnes) {
  InsertChip();
  StartOn(kW79Dip20);
  chip->config1 = 0x5A;  // bits 0, 2, 5, 7 programmed
  chip->config2 = 0xBF;  // C6 programmed
  for (QCheckBox* b : {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4, w->CheckBox5, w->CheckBox6,
                       w->CheckBox7, w->CheckBox8, w->CheckBox9, w->CheckBox10})
    b->setChecked(false);
  const std::vector<unsigned char> before(DataBuffer, DataBuffer + 0x10000);
  w->ReadConfigClick();
  EXPECT_EQ(Text(), "Config1=5a,Config2=bf");
  EXPECT_TRUE(w->CheckBox1->isChecked());
  EXPECT_FALSE(w->CheckBox2->isChecked());
  EXPECT_FALSE(w->CheckBox3->isChecked());  // bit 2 is 0, but the box is the chip's own
  EXPECT_FALSE(w->CheckBox4->isChecked());
  EXPECT_FALSE(w->CheckBox5->isChecked());
  EXPECT_TRUE(w->CheckBox6->isChecked());
  EXPECT_FALSE(w->CheckBox7->isChecked());
  EXPECT_TRUE(w->CheckBox8->isChecked());
  EXPECT_TRUE(w->CheckBox9->isChecked());
  EXPECT_FALSE(w->CheckBox10->isChecked());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), DataBuffer));
}

// With its security bits programmed the chip reads its locked pattern: Config
// comes after Verify in Run, and a Verify after it fails.
TEST_F(W79e82xTest, RunWithAutoRunAndTheLockedChip) {
  InsertChip(0x800);
  StartOn("W79E82X 2 vcc=5000 len=2048 ee=256");
  Pattern(0, 0x800, 9);
  Pattern(TW79e82x1::DataFlashStart, 0x100, 4);
  settings.autoRun = true;
  settings.answers = {1, 1, 0};
  settings.onWait = [&] {
    // A fresh chip for the second pass.
    if (settings.waits != 2) return;
    vp->ClearSocket();
    InsertChip(0x800);
  };
  w->Button1Click();
  settings.autoRun = false;
  EXPECT_EQ(settings.waits, 3);
  EXPECT_EQ(settings.waitGndPin, 10);
  EXPECT_EQ(settings.waitMask, 0x7FE007320ull);
  EXPECT_EQ(Text(), "OK");
  EXPECT_TRUE(ChipHolds(0x800));
  EXPECT_EQ(chip->config2, 0x3F);
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(Text(), "OK");
}

// Every access sends the configured code; a chip that expects another code
// never enters programming mode, keeps its cells and passes no Verify.
TEST_F(W79e82xTest, EntryCodeComesFromTheFileAndAWrongOneWorksNothing) {
  WriteFile(EntryCodes::File, "# ours\nW79E82X 01 02 03\nSTC12CX 00\n");
  InsertChip(0x800);
  StartOn("W79E82X 2 vcc=5000 len=2048");
  EXPECT_EQ(w->EntryCode, (std::vector<std::uint8_t>{1, 2, 3}));
  Pattern(0, 0x800, 1);
  w->WriteClick();
  EXPECT_EQ(chip->writes, 0);
  EXPECT_EQ(chip->refusedEntries, 1);
  EXPECT_EQ(chip->flash[0], 0xFF);
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(Text(), "OK");

  // Told the same code, the chip takes it.
  chip->entryCode = {1, 2, 3};
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(Text(), "OK");
  EXPECT_TRUE(ChipHolds(0x800));

  // A line with the wrong number of bytes, or none, leaves the default.
  for (const char* file : {"W79E82X 01 02\n", "W79E82X 01 02 03 04\n", "W79E82X 01 zz 03\n", ""}) {
    WriteFile(EntryCodes::File, file);
    StartOn("W79E82X 2 vcc=5000 len=2048");
    EXPECT_EQ(w->EntryCode, std::vector<std::uint8_t>(EntryCodes::W79e82xDefault.begin(), EntryCodes::W79e82xDefault.end()))
        << file;
  }
}

// The model's programming pulse and entry conditions: a stream with one of
// them wrong leaves the cell as it was.
TEST_F(W79e82xTest, ModelWritesOnlyUnderItsConditions) {
  struct Case {
    const char* name;
    std::function<void()> spoil;  // after the start's levels, before the write
    bool written;
  } cases[] = {
      {"as the window does it", [] {}, true},
      {"VPP at 12 V", [] { Ep3->SetVpp(12000); }, false},
      {"VPP at 9 V", [] { Ep3->SetVpp(9000); }, false},
      {"ground elsewhere", [] { Ep3->SelectGndPin(20); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vp->ClearSocket();
    InsertChip(0x800);
    StartOn("W79E82X 2 vcc=5000 len=2048");
    c.spoil();
    UsbFlush();
    w->EnterProgramMode();
    TW79e82x1::SetAddress(0x10);
    TW79e82x1::SetMode(1);
    TW79e82x1::ProgramByte(0x42);
    UsbFlush();
    EXPECT_EQ(chip->flash[0x10] == 0x42, c.written);
  }
  // A pulse without its 50 us wait.
  vp->ClearSocket();
  InsertChip(0x800);
  StartOn("W79E82X 2 vcc=5000 len=2048");
  w->EnterProgramMode();
  TW79e82x1::SetAddress(0x10);
  TW79e82x1::SetMode(1);
  Ep3->WritePort(1, 0x42);
  SetReg12(4);
  SetReg12Flag(4);
  UsbFlush();
  EXPECT_EQ(chip->flash[0x10], 0xFF);
  EXPECT_EQ(chip->shortPulses, 1);
}

TEST_F(W79e82xTest, StartsThatRefuse) {
  struct Case {
    const char* params;
    const char* names;  // what the refusal names
  } cases[] = {
      {"W79E82X 3 vcc=5000 len=2048", "DIP14"},
      {"W79E82X 4 vcc=5000 len=2048", "DIP8"},
      {"W79E82X 2 len=2048", "vcc="},
      {"W79E82X 2 vcc=5000", "len="},
      {"W79E82X 2 vcc=5000 len=2048 ee=257", "ee="},
      {"W79E82X 2 vcc=5000 len=65000", "len="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vp->ClearSocket();
    InsertChip(0x800);
    StartOn(c.params);
    EXPECT_NE(Text().find(c.names), std::string::npos) << Text();
    EXPECT_EQ(diagrams, 0);
    vp->ClearTrace();
    w->WriteClick();
    w->ReadRom();
    EXPECT_TRUE(vp->CommandTexts().empty());
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(chip->entries, 0);
  }
}

TEST_F(W79e82xTest, ProgramAndVerifyNeedTheBufferWindow) {
  InsertChip(0x800);
  StartOn("W79E82X 2 vcc=5000 len=2048");
  CloseBufferWindows();
  for (auto handler : {&TW79e82x1::WriteClick, &TW79e82x1::VerifyClick}) {
    dialogs.Clear();
    vp->ClearTrace();
    OpAbort = 0;
    (w.get()->*handler)();
    EXPECT_EQ(dialogs.Texts(), Texts{"必须打开文件才能执行写操作！"});
    EXPECT_EQ(OpAbort, 1);
    EXPECT_TRUE(vp->CommandTexts().empty());
  }
  EXPECT_EQ(chip->entries, 0);
}

}  // namespace
