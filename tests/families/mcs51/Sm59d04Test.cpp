// The SM89D0x window: the unlock code and its key file, the area walks that
// skip the gap between the two areas, the option bytes, Run's second blank
// check, and the chip model that stays locked without the code.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/PinTexts.h"
#include "families/mcs51/Sm59d04.h"
#include "platform/Paths.h"
#include "protocol/Sm89Key.h"
#include "sim/mcs51/Sm89Chip.h"

namespace {

using test::Find;

using test::High;
using test::Low;
using test::Pin;

// A byte shifted MSB first into pin 3 on pin 1, the ninth clock and its waits
// (the second a 0x00, which a trace without fillers leaves out).
std::vector<std::string> Shifted(std::uint8_t b, bool fillers = true) {
  std::vector<std::string> out;
  for (int bit = 7; bit >= 0; --bit) {
    out.push_back(Pin(b & (1 << bit), 3));
    out.push_back(Low(1));
    out.push_back(High(1));
  }
  for (const char* t : {"08 03", "09 01", "08 01", "19", "00"}) out.push_back(t);
  if (!fillers) out.pop_back();
  return out;
}

class Sm59d04Test : public test::Mcs51WindowTest {
 protected:
  void TearDown() override {
    w.reset();
    std::remove((AppDir + Sm89Key::FileName).c_str());
    Mcs51WindowTest::TearDown();
  }

  std::shared_ptr<sim::Sm89Chip> Open(int row, sim::Sm89Spec spec = sim::Sm89Part("SM89D04G2"),
                                      const std::string& title = "SYNCMOS: SM89D04G2") {
    w = std::make_unique<TSm59d04x>();
    vp->ClearSocket();
    auto chip = std::make_shared<sim::Sm89Chip>(spec);
    vp->Insert(chip);
    socket = std::make_shared<sim::ContactSocket>();
    socket->Place(spec.legs);
    vp->Insert(socket);
    Start(*w, "SM59D04 " + std::to_string(row), title);
    return chip;
  }
  std::string Text() const { return w->Msg->text().toStdString(); }
  void TickOnly(std::initializer_list<QCheckBox*> boxes) {
    for (QCheckBox* box : w->GroupBox1->findChildren<QCheckBox*>()) box->setChecked(false);
    for (QCheckBox* box : boxes) box->setChecked(true);
  }

  std::unique_ptr<TSm59d04x> w;
};

// --- the unlock ----------------------------------------------------------------------------

TEST_F(Sm59d04Test, ShiftKeyByteSendsEightBitsANinthClockAndItsWaits) {
  Open(3);
  w->ShiftKeyByte(0xA5);
  UsbFlush();
  EXPECT_EQ(vp->CommandTexts(true), Shifted(0xA5));
}

TEST_F(Sm59d04Test, PowerUpInsideResetThenSevenBytesAPauseAndTheEighth) {
  auto chip = Open(3);
  w->EnterProgramMode();
  UsbFlush();
  const auto all = Trace();
  // RST high before VCC comes, EA high after, RST low before the first bit.
  const long vcc = Find(all, {"0e 15 28 00"});
  ASSERT_GE(vcc, 0) << vp->TraceText();
  EXPECT_LT(Find(all, {High(9)}), vcc);
  const long released = Find(all, {High(31), "1b", "1b", Low(9)}, vcc);
  ASSERT_GT(released, vcc) << vp->TraceText();
  std::vector<std::string> key;
  for (int i = 0; i < 7; ++i) {
    const auto b = Shifted(Sm89Key::StandIn[static_cast<std::size_t>(i)], false);
    key.insert(key.end(), b.begin(), b.end());
  }
  key.push_back("19");
  key.push_back(High(3));
  const auto last = Shifted(Sm89Key::StandIn[7], false);
  key.insert(key.end(), last.begin(), last.end());
  EXPECT_EQ(Find(all, key), released + 4) << vp->TraceText();
  EXPECT_TRUE(chip->unlocked);
}

// A chip whose code is another reads 0x00 and takes no write: Blank fails at
// 0000 and Program changes nothing.
TEST_F(Sm59d04Test, AWrongCodeLeavesTheChipLocked) {
  sim::Sm89Spec spec = sim::Sm89Part("SM89D04G2");
  spec.code[5] ^= 0x01;
  auto chip = Open(3, spec);
  chip->cells[0x100] = 0x12;
  w->BlankClick();
  EXPECT_EQ(Text(), "Error!");
  EXPECT_EQ(w->Edit6->text().toStdString(), "0000");
  EXPECT_EQ(OpAbort, 1);
  Pattern(0x4000);
  w->WriteClick();
  w->EraseClick();
  w->SecrityClick();
  EXPECT_EQ(chip->cells[0x100], 0x12);
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_EQ(chip->erases, 0);
  EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{0xFF, 0xFF}));
  EXPECT_FALSE(chip->unlocked);
  EXPECT_GT(chip->keyFailures, 0);
}

// The key file in the program's folder replaces the stand-in code; one that
// is not 16 hexadecimal digits refuses the start, naming the file.
TEST_F(Sm59d04Test, TheKeyFileGivesTheCode) {
  struct Key {
    const char* text;
    bool taken;
  } keys[] = {{"0123456789abcdef\n", true}, {" 0123456789ABCDEF ", true}, {"0123456789abcde", false},
              {"0123456789abcdefa", false}, {"0123456789abcdeg", false},   {"", false}};
  for (const Key& k : keys) {
    SCOPED_TRACE(std::string("\"") + k.text + "\"");
    std::ofstream(AppDir + Sm89Key::FileName) << k.text;
    sim::Sm89Spec spec = sim::Sm89Part("SM89D04G2");
    spec.code = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    auto chip = Open(3, spec);
    if (!k.taken) {
      EXPECT_LT(w->CurrentRow(), 0);
      EXPECT_NE(Text().find(Sm89Key::FileName), std::string::npos) << Text();
      // Nothing is sent to a chip with a code nobody meant.
      w->BlankClick();
      EXPECT_TRUE(Trace().empty()) << vp->TraceText();
      EXPECT_EQ(chip->unlocks, 0);
      continue;
    }
    EXPECT_EQ(w->CurrentRow(), 3);
    w->BlankClick();
    EXPECT_EQ(Text(), "Blank OK");
    EXPECT_EQ(chip->unlocks, 1);
  }
  // Without the file, the stand-in again.
  std::remove((AppDir + Sm89Key::FileName).c_str());
  auto chip = Open(3);
  w->BlankClick();
  EXPECT_EQ(Text(), "Blank OK");
}

TEST_F(Sm59d04Test, RowZeroIsNoDevice) {
  Open(0);
  EXPECT_LT(w->CurrentRow(), 0);
  vp->ClearTrace();
  w->BlankClick();
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(OpAbort, 1);
}

// --- the areas ------------------------------------------------------------------------------

TEST_F(Sm59d04Test, WalksSkipTheGapBetweenTheAreas) {
  struct Row {
    int row;
    int apEnd, ispStart;
  } rows[] = {{1, 0x1000, 0x2C00}, {2, 0x2000, 0x3000}, {3, 0x3000, 0x3000}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    auto chip = Open(r.row);
    Pattern(0x4000);
    w->WriteClick();
    EXPECT_EQ(Text(), "OK");
    for (int a = 0; a < 0x4000; ++a) {
      const bool inArea = a < r.apEnd || a >= r.ispStart;
      ASSERT_EQ(chip->cells[static_cast<std::size_t>(a)], inArea ? DataBuffer[a] : 0xFF) << std::hex << a;
    }
    w->VerifyClick();
    EXPECT_EQ(Text(), "OK");
    std::fill(DataBuffer, DataBuffer + 0x4000, 0x77);
    w->ReadRom();
    for (int a = 0; a < 0x4000; ++a) {
      const bool inArea = a < r.apEnd || a >= r.ispStart;
      ASSERT_EQ(DataBuffer[a], inArea ? chip->cells[static_cast<std::size_t>(a)] : 0x77) << std::hex << a;
    }
    EXPECT_EQ(w->Edit6->text().toStdString(), "3fff");
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(Sm59d04Test, BlankAndVerifyTexts) {
  auto chip = Open(3);
  chip->cells[0x3ABC] = 0x7E;
  w->BlankClick();
  EXPECT_EQ(Text(), "Error!");
  EXPECT_EQ(w->Edit6->text().toStdString(), "3abc");
  std::fill(DataBuffer, DataBuffer + 0x4000, 0xFF);
  w->VerifyClick();
  EXPECT_EQ(Text(), "3abc:Error! (file=ff,chip=7e)");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
  // The blank check passes at the first block beyond the buffer window's end.
  FileWin->SetLastAddress(0x39FF);
  w->BlankClick();
  EXPECT_EQ(Text(), "Blank OK");
  EXPECT_EQ(OpAbort, 0);
}

// --- option bytes ----------------------------------------------------------------------------

TEST_F(Sm59d04Test, OptionBytesFromTheBoxesAndTheIspPages) {
  struct Options {
    std::array<bool, 5> boxes;
    int item;
    std::uint8_t a, b;
  } options[] = {
      {{true, true, false, false, false}, 0, 0x5F, 0xF0},  // as the form opens
      {{true, true, false, false, false}, 8, 0x5F, 0xF8},
      {{true, true, false, false, false}, 9, 0x5F, 0xF9},
      {{false, false, true, true, true}, 3, 0xFF, 0x13},
      {{false, true, false, true, false}, 1, 0x7F, 0xB1},
      {{true, true, true, true, true}, -1, 0x5F, 0xFF},  // no item: every bit of B
  };
  for (const Options& o : options) {
    SCOPED_TRACE(::testing::PrintToString(o.boxes) + " item " + std::to_string(o.item));
    auto chip = Open(2, sim::Sm89Part("SM89D02G2"));
    QCheckBox* boxes[] = {w->CheckBox01, w->CheckBox02, w->CheckBox03, w->CheckBox04, w->CheckBox05};
    for (int i = 0; i < 5; ++i) boxes[i]->setChecked(o.boxes[static_cast<std::size_t>(i)]);
    w->RadioGroup1->SetItemIndex(o.item);
    EXPECT_EQ(w->OptionByteA(), o.a);
    EXPECT_EQ(w->OptionByteB(), o.b);
    w->SecrityClick();
    EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{o.a, o.b}));
    EXPECT_EQ(Text(), "OK");
    w->IDClick();
    char shown[8];
    std::snprintf(shown, sizeof shown, "%02x,%02x", o.a, o.b);
    EXPECT_EQ(Text(), shown);
    // Read Opt changes no control.
    EXPECT_EQ(w->RadioGroup1->ItemIndex(), o.item);
    EXPECT_EQ(w->CheckBox01->isChecked(), o.boxes[0]);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(Sm59d04Test, EraseClearsCodeAndOptions) {
  auto chip = Open(3);
  chip->cells[0x2000] = 0x00;
  chip->options = {0x5F, 0xF0};
  OpAbort = 1;
  w->EraseClick();
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x2000], 0xFF);
  EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{0xFF, 0xFF}));
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(vp->VccPin(), 0);
}

// --- Run ---------------------------------------------------------------------------------------

// A failed blank check is repeated once, at once, when the Blank box is
// ticked, also after an Erase its contact check refused.
TEST_F(Sm59d04Test, RunRepeatsAFailedBlankCheckOnce) {
  new TMainForm;
  struct Pass {
    const char* name;
    bool erase, blank;
    bool dirty, noChip;
    int unlocks;   // operations that reached the chip
    int noChipBoxes;
    const char* text;
    bool counted;
  } passes[] = {
      {"dirty chip, no erase", false, true, true, false, 2, 0, "Error!", false},
      {"dirty chip, erased first", true, true, true, false, 5, 0, "Complete", true},
      {"no chip, blank ticked", true, true, false, true, 0, 2, nullptr, false},
      {"no chip, blank not ticked", true, false, false, true, 0, 1, nullptr, false},
  };
  for (const Pass& p : passes) {
    SCOPED_TRACE(p.name);
    auto chip = Open(3);
    if (p.dirty) chip->cells[0x123] = 0x00;
    if (p.noChip) {
      socket->Place(0);
      settings.detectPins = true;
    }
    Pattern(0x4000);
    TickOnly({w->CheckBox3, w->CheckBox4, w->CheckBox5});
    w->CheckBox1->setChecked(p.erase);
    w->CheckBox2->setChecked(p.blank);
    dialogs.Clear();
    const QString counted = MainForm->Edit1->text();
    w->Button1Click();
    settings.detectPins = false;
    EXPECT_EQ(chip->unlocks, p.unlocks);
    const auto shown = dialogs.Texts();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "No chip placed!\n"), p.noChipBoxes)
        << testing::PrintToString(shown);
    if (p.text) {
      EXPECT_EQ(Text(), p.text);
    }
    EXPECT_EQ(MainForm->Edit1->text() != counted, p.counted);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

// --- the mends and the packages --------------------------------------------------------------

TEST_F(Sm59d04Test, ProgramWithoutABufferWindowIsRefused) {
  auto chip = Open(3);
  CloseBufferWindows();
  dialogs.Clear();
  OpAbort = 0;
  w->WriteClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"必须打开文件才能执行写操作！"});
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->unlocks, 0);
}

TEST_F(Sm59d04Test, Plcc44PartPassesTheContactCheckAndAutoRunWaits) {
  new TMainForm;
  sim::Sm89Spec spec = sim::Sm89Part("SM89D04G2");
  sim::Sm89OnPlcc44(spec);
  auto chip = Open(3, spec, "SYNCMOS: SM89D04G2*P44");
  settings.detectPins = true;
  Pattern(0x4000);
  settings.autoRun = true;
  settings.answers = {1, 0};
  settings.waits = 0;
  dialogs.Clear();
  w->Button1Click();
  settings.autoRun = false;
  EXPECT_EQ(settings.waits, 2);
  EXPECT_EQ(settings.waitMask, 0xFF7FEFFDFFull);
  EXPECT_TRUE(dialogs.Texts().empty()) << testing::PrintToString(dialogs.Texts());
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x4000, chip->cells.begin()));
  EXPECT_EQ(Text(), "Complete");
}

// --- the model -----------------------------------------------------------------------------

TEST_F(Sm59d04Test, ModelNeedsTheWholeStrobeAndTheGapBetweenKeyBytes) {
  auto chip = Open(3);
  // A byte strobe without its 50 us.
  w->EnterProgramMode();
  w->SetD04Mode(TSm59d04x::ProgramCode, false);
  w->SetAddress(0x40);
  Ep3->PinHigh(14);
  Ep3->PinHigh(17);
  UsbPut2(0x21, 0x3C);
  Ep3->PinHigh(11);
  Ep3->PinLow(11);
  UsbFlush();
  EXPECT_TRUE(chip->unlocked);
  EXPECT_EQ(chip->cells[0x40], 0xFF);
  // Key bytes sent without the waits after the ninth clock.
  Ep3->SelectVccPin(0);
  Ep3->PinHigh(9);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->PinHigh(31);
  Ep3->PinLow(9);
  for (std::uint8_t b : Sm89Key::StandIn) {
    for (int bit = 7; bit >= -1; --bit) {
      // Bits 7 to 0, then the ninth clock with the data line high.
      SetPin(bit < 0 ? 1 : (b >> bit) & 1, 3);
      Ep3->PinLow(1);
      Ep3->PinHigh(1);
    }
  }
  UsbFlush();
  EXPECT_FALSE(chip->unlocked);
}

}  // namespace
