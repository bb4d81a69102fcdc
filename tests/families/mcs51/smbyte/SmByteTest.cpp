// The byte-programmed SyncMOS windows (SM8951, SM89516, PSM2952, MSU2958,
// MSU2964): the strobe wait, the erase lengths, the entry clocks, the MSU2964
// command cycles and reads, Run, the mends, and the chip models they drive.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/smbyte/Psm2952.h"
#include "families/mcs51/PinTexts.h"
#include "families/mcs51/smbyte/Msu2958.h"
#include "families/mcs51/smbyte/Msu2964.h"
#include "families/mcs51/smbyte/sm8951/Sm8951.h"
#include "families/mcs51/smbyte/sm8951/Sm89516.h"
#include "sim/mcs51/SmByteChip.h"

namespace {

using test::Count;
using test::Find;
using Table = sim::SmByteTable;

using test::High;
using test::Low;
using test::Pin;

enum SmByteKind { K8951, K89516, K2952, K2958, K2964 };

struct SmByteCase {
  const char* name;
  SmByteKind kind;
  const char* entry;  // key and row
  int row;            // the row's last address + 1
  sim::SmByteSpec chip;
  const char* title = "SYNCMOS: SM";
};

const SmByteCase kSm89516c{"SM89516C", K8951, "SM8951 5", 0x10000, sim::SmBytePart("SM89516C", 0x10000, Table::Sm8951)};
const SmByteCase kSm8951a{"SM8951A", K8951, "SM8951 1", 0x1000, sim::SmBytePart("SM8951A", 0x1000, Table::Sm8951)};
const SmByteCase kSm8958{"SM8958", K89516, "SM89516 5", 0x8000, sim::SmBytePart("SM8958", 0x8000, Table::Sm89516)};
const SmByteCase kSm2954{"SM2954", K2952, "PSM2952 4", 0x4000, sim::SmBytePart("SM2954", 0x4000, Table::Sm2951)};
const SmByteCase kMsu2958{"MSU2958", K2958, "MSU2958 8", 0x8000, sim::SmBytePart("MSU2958", 0x8000, Table::Msu2958)};
const SmByteCase kMsu2964{"MSU2964 as 4K", K2964, "MSU2964 5", 0x1000, sim::SmBytePart("MSU2964", 0x10000, Table::Msu2964)};

const SmByteCase* const kAll[] = {&kSm89516c, &kSm8958, &kSm2954, &kMsu2958, &kMsu2964};

SmByteCase OnPlcc44(SmByteCase c) {
  sim::SmByteOnPlcc44(c.chip);
  c.title = "SYNCMOS: SM*P44";
  return c;
}

class SmByteTest : public test::Mcs51WindowTest {
 protected:
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }

  static std::unique_ptr<TSmByteFrame> Make(SmByteKind kind) {
    switch (kind) {
      case K8951: return std::make_unique<TSm8951x>();
      case K89516: return std::make_unique<TSm89516x>();
      case K2952: return std::make_unique<TSm2952>();
      case K2958: return std::make_unique<TMsu2958x>();
      default: return std::make_unique<TMsu2964x>();
    }
  }

  std::shared_ptr<sim::SmByteChip> Open(const SmByteCase& c) {
    w = Make(c.kind);
    vp->ClearSocket();
    auto chip = std::make_shared<sim::SmByteChip>(c.chip);
    vp->Insert(chip);
    socket = std::make_shared<sim::ContactSocket>();
    socket->Place(c.chip.legs);
    vp->Insert(socket);
    Start(*w, c.entry, c.title);
    return chip;
  }
  std::string Text() const { return w->Msg->text().toStdString(); }
  std::string Shown() const { return w->Edit6->text().toStdString(); }
  void TickOnly(std::initializer_list<QCheckBox*> boxes) {
    for (QCheckBox* box : w->GroupBox1->findChildren<QCheckBox*>()) box->setChecked(false);
    for (QCheckBox* box : boxes) box->setChecked(true);
  }
  static bool Holds(const sim::SmByteChip& chip, int length) {
    return std::equal(DataBuffer, DataBuffer + length, chip.cells.begin());
  }
  // The commands one step of the window queues, fillers included.
  std::vector<std::string> Sent(const std::function<void()>& queue) {
    UsbFlush();
    vp->ClearTrace();
    queue();
    UsbFlush();
    return vp->CommandTexts(true);
  }
  std::unique_ptr<TSmByteFrame> w;
};

// --- the SM8951 and SM89516 windows ------------------------------------------------------

// The "Defer" item picks the one wait between ALE/PROG low and high; 30 us
// is the filler byte, sent as a command of its own.
TEST_F(SmByteTest, DeferPutsTheChosenWaitInsideTheStrobe) {
  struct Defer {
    int item;
    std::vector<std::string> wait;
  } defers[] = {{0, {"00"}}, {1, {"1d"}}, {2, {"19"}}, {-1, {}}};
  for (const SmByteCase* c : {&kSm89516c, &kSm8958}) {
    for (const Defer& d : defers) {
      SCOPED_TRACE(std::string(c->name) + " item " + std::to_string(d.item));
      Open(*c);
      w->RadioGroup1->SetItemIndex(d.item);
      std::vector<std::string> want{"21 5a", Low(30)};
      want.insert(want.end(), d.wait.begin(), d.wait.end());
      want.push_back(High(30));
      EXPECT_EQ(Sent([&] { static_cast<TSm8951Frame&>(*w).ProgramByte(0x5A); }), want);
    }
  }
}

// A strobe without a wait is too short for the chip: nothing is written.
TEST_F(SmByteTest, ProgramWithoutADeferWaitLeavesTheChipErased) {
  auto chip = Open(kSm8951a);
  FileWin->SetLastAddress(0xFF);
  Pattern(0x100);
  w->RadioGroup1->SetItemIndex(-1);
  w->WriteClick();
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_GT(chip->lost, 0);
  w->RadioGroup1->SetItemIndex(0);
  w->WriteClick();
  EXPECT_TRUE(Holds(*chip, 0x100));
}

// The SM8951 erase is the row's number of 6 ms pulses, each sent on its own;
// a part that needs more pulses than its row gives stays as it was.
TEST_F(SmByteTest, Sm8951EraseGivesTheRowsPulsesEachSent) {
  const std::vector<std::string> pulse{High(10), Low(11), Low(12), "1a", "1a", "1a", "1a", "1a", "1a",
                                       Low(10),  Low(11), Low(12)};
  std::string joined;
  for (const auto& t : pulse) joined += (joined.empty() ? "" : " | ") + t;
  auto chip = Open(kSm89516c);
  chip->cells[0x8123] = 0x00;
  w->EraseClick();
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x8123], 0xFF);
  EXPECT_EQ(Text(), "OK");
  const auto writes = vp->WriteTexts();
  const long sent = std::count_if(writes.begin(), writes.end(), [&](const std::string& t) {
    return t.size() >= joined.size() && t.compare(t.size() - joined.size(), joined.size(), joined) == 0;
  });
  EXPECT_EQ(sent, 64) << vp->TraceText();

  // Row 1's eight pulses do not erase a 64 KB part.
  SmByteCase small = kSm8951a;
  small.chip = kSm89516c.chip;
  chip = Open(small);
  chip->cells[0x10] = 0x00;
  w->EraseClick();
  EXPECT_EQ(chip->erases, 0);
  EXPECT_EQ(chip->erasePulses, 8);
  EXPECT_EQ(chip->cells[0x10], 0x00);
}

// Rows 3 and 4 cover the 16 KB and 32 KB their names give.
TEST_F(SmByteTest, Sm8951RowsThreeAndFourCoverTheirNamedSizes) {
  struct Row {
    const char* entry;
    int size;
  } rows[] = {{"SM8951 3", 0x4000}, {"SM8951 4", 0x8000}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.entry);
    SmByteCase c = kSm89516c;
    c.entry = r.entry;
    auto chip = Open(c);
    Pattern(r.size);
    FileWin->SetLastAddress(r.size - 1);
    w->WriteClick();
    EXPECT_TRUE(Holds(*chip, r.size));
    EXPECT_EQ(chip->cells[static_cast<std::size_t>(r.size)], 0xFF);
  }
}

// The SM89516 window asks for 4.4 V before its reads, and the power-up sets
// 5 V again before VCC reaches the chip.
TEST_F(SmByteTest, Sm89516ReadsAskFor4400mVThenPowerUpAt5000) {
  const auto at4400 = Sent([] { Ep3->SetVcc(4400); });
  const auto at5000 = Sent([] { Ep3->SetVcc(5000); });
  const auto vccOn = Sent([] { Ep3->SelectVccPin(40); });
  auto chip = Open(kSm8958);
  FileWin->SetLastAddress(0xFF);
  Pattern(0x100);
  w->WriteClick();
  for (auto step : {&TMcs51Frame::ReadRom, &TMcs51Frame::BlankClick, &TMcs51Frame::VerifyClick}) {
    vp->ClearTrace();
    (w.get()->*step)();
    const auto all = Trace();
    const long low = Find(all, at4400);
    ASSERT_GE(low, 0) << vp->TraceText();
    const long high = Find(all, at5000, low);
    ASSERT_GT(high, low);
    EXPECT_GT(Find(all, vccOn, high), high);
    EXPECT_EQ(vp->VccMv(), 5000);
  }
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(OpAbort, 0);
}

TEST_F(SmByteTest, Sm89516EraseIsOneSecondShownStepByStep) {
  auto chip = Open(kSm8958);
  chip->cells[0x7FFF] = 0x12;
  std::vector<std::string> shown;
  QObject::connect(w->Msg, &QLineEdit::textChanged, [&](const QString& t) { shown.push_back(t.toStdString()); });
  w->EraseClick();
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x7FFF], 0xFF);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Erase: 10"), 1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Erase: 1"), 1);
  // Each 100 ms wait closed a bulk write of its own, before its step showed.
  const auto writes = vp->WriteTexts();
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                          [](const std::string& t) { return t.size() >= 2 && t.compare(t.size() - 2, 2, "1c") == 0; }),
            TSm89516x::EraseSteps)
      << vp->TraceText();
  EXPECT_EQ(Count(vp->CommandTexts(), "1c"), TSm89516x::EraseSteps);
}

TEST_F(SmByteTest, FormTextsOfTheFiveWindows) {
  Open(kSm89516c);
  EXPECT_EQ(w->Verify->text(), "Veritf");
  EXPECT_TRUE(w->CancelBtn->isVisibleTo(w.get()));
  EXPECT_EQ(w->Edit7->text(), " SM89516C 64K");
  Open(kSm8958);
  EXPECT_EQ(w->Verify->text(), "Verify");
  EXPECT_FALSE(w->CancelBtn->isVisibleTo(w.get()));
  Open(kMsu2958);
  EXPECT_EQ(w->Write->text(), "Pronram");
  EXPECT_EQ(w->RadioGroup1->ItemIndex(), 1);
  Open(kMsu2964);
  EXPECT_EQ(w->CheckBox1->text(), "Rease");
  EXPECT_EQ(w->CheckBox5->text(), "Securify");
  EXPECT_FALSE(w->CheckBox5->isChecked());
  EXPECT_EQ(w->Edit7->text(), "MSU2964as4K  4");
}

// The windows' own short sequences, as their strobes and pulses go out.
TEST_F(SmByteTest, ByteStrobesAndErasePulsesGoOutInTheirOrder) {
  struct Golden {
    const char* name;
    const SmByteCase* c;
    std::function<void(TSmByteFrame&)> queue;
    std::vector<std::string> want;
  } goldens[] = {
      {"SM2951 byte", &kSm2954, [](TSmByteFrame& w) { static_cast<TSm2952&>(w).ProgramByte(0xA5); },
       {"21 a5", Low(15), Low(13), Low(30), "19", High(13), High(30), High(15)}},
      {"SM2951 erase pulse", &kSm2954, [](TSmByteFrame& w) { static_cast<TSm2952&>(w).ErasePulse(); },
       {Low(15), Low(10), Low(30), High(10), "1c", "1c", High(30), High(15), "1c"}},
      {"MSU2958 byte", &kMsu2958, [](TSmByteFrame& w) { static_cast<TMsu2958x&>(w).ProgramByte(0xA5); },
       {"21 a5", Low(30), Low(17), High(17), High(30), "19"}},
      {"MSU2964 byte", &kMsu2964, [](TSmByteFrame& w) { static_cast<TMsu2964x&>(w).ProgramByte(0xA5); },
       {"10 a5", Low(30), Low(17), High(17), High(30)}},
  };
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.name);
    Open(*g.c);
    EXPECT_EQ(Sent([&] { g.queue(*w); }), g.want);
  }
  // The pre-erase after its power-up: 0x00 at address 0, strobed inside a
  // pulse of ALE/PROG with PSEN high, held 1 ms.
  Open(kMsu2958);
  const auto all = Sent([&] { static_cast<TMsu2958x&>(*w).PreErase(); });
  std::vector<std::string> tail{"0e 19 0f 00", "21 00", High(29), Low(30), Low(17), High(17), "1a", High(30), Low(29)};
  ASSERT_GE(all.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<long>(tail.size()), all.end()), tail);
  EXPECT_EQ(Count(all, High(19)), 48);
}

// --- round trips ---------------------------------------------------------------------------

// Erase, blank check, program, verify, read and secure each part; every step
// ends with no supply on the socket, Erase included.
TEST_F(SmByteTest, EveryWindowErasesProgramsVerifiesReadsAndSecures) {
  std::vector<SmByteCase> cases;
  for (const SmByteCase* c : kAll) cases.push_back(*c);
  cases.push_back(OnPlcc44(kMsu2964));
  cases.push_back(OnPlcc44(kSm2954));
  for (const SmByteCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.title);
    auto chip = Open(c);
    const bool msu2964 = c.kind == K2964;
    chip->cells[0x20] = 0x00;
    if (msu2964) chip->secured = true;
    w->EraseClick();
    EXPECT_GE(chip->erases, 1);
    EXPECT_FALSE(chip->secured);
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    w->BlankClick();
    EXPECT_EQ(Text(), msu2964 ? "OK!" : "Blank OK");
    EXPECT_EQ(OpAbort, 0);
    Pattern(c.row);
    FileWin->SetLastAddress(c.row - 1);
    w->WriteClick();
    EXPECT_TRUE(Holds(*chip, c.row));
    EXPECT_EQ(Text(), "OK");
    EXPECT_EQ(vp->VccPin(), 0);
    w->VerifyClick();
    EXPECT_EQ(Text(), msu2964 ? "OK!" : "OK");
    EXPECT_EQ(OpAbort, 0);
    std::fill(DataBuffer, DataBuffer + c.row, 0x00);
    w->ReadRom();
    EXPECT_TRUE(Holds(*chip, c.row));
    EXPECT_EQ(vp->VccPin(), 0);
    w->SecrityClick();
    EXPECT_TRUE(chip->secured);
    EXPECT_EQ(vp->VccPin(), 0);
    w->VerifyClick();
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(Text(), msu2964 ? "Error！" : "Error!!!");
    EXPECT_EQ(Shown(), "0000");
  }
}

// Run performs the ticked steps in order and counts the chip; with "Auto run"
// ticked it waits for a chip before every pass, except in the PSM2952
// window, which makes one pass.
TEST_F(SmByteTest, RunProgramsAndCountsWithAutoRunWhereTheWindowHasIt) {
  new TMainForm;
  for (const SmByteCase* c : kAll) {
    SCOPED_TRACE(c->name);
    auto chip = Open(*c);
    chip->cells[0x10] = 0x00;
    Pattern(0x100);
    FileWin->SetLastAddress(0xFF);
    w->CheckBox5->setChecked(true);
    settings.autoRun = true;
    settings.answers = {1, 0};
    settings.waits = 0;
    settings.waitMask = 0;
    const QString counted = MainForm->Edit1->text();
    w->Button1Click();
    settings.autoRun = false;
    EXPECT_EQ(Text(), "Achieved!");
    EXPECT_NE(MainForm->Edit1->text(), counted);
    EXPECT_TRUE(chip->secured);
    EXPECT_GE(chip->erases, 1);
    EXPECT_EQ(vp->VccPin(), 0);
    if (c->kind == K2952) {
      EXPECT_EQ(settings.waits, 0);
    } else {
      EXPECT_EQ(settings.waits, 2);
      EXPECT_EQ(settings.waitMask, 0xFFFFFFFFFFull);
    }
    chip->secured = false;
    EXPECT_TRUE(Holds(*chip, 0x100));
  }
}

// --- the PSM2952 window ----------------------------------------------------------------

// "Erase" is honoured: 0.2 s one pulse, 0.4 s two, 0.8 s four.
TEST_F(SmByteTest, Sm2952EraseGivesThePulsesOfTheChosenTime) {
  const int pulses[] = {1, 2, 4};
  for (int item = 0; item < 3; ++item) {
    SCOPED_TRACE(item);
    auto chip = Open(kSm2954);
    chip->cells[0x3FFF] = 0x00;
    w->RadioGroup1->SetItemIndex(item);
    w->EraseClick();
    const auto all = Trace();
    EXPECT_EQ(Count(all, "1c"), 3 * pulses[item]);
    EXPECT_EQ(chip->erases, pulses[item]);
    EXPECT_EQ(chip->cells[0x3FFF], 0xFF);
  }
}

// Security writes the data byte 0x00; the part takes no other byte.
TEST_F(SmByteTest, Sm2952SecuresWithTheDataByteZero) {
  auto chip = Open(kSm2954);
  vp->ClearTrace();
  w->SecrityClick();
  EXPECT_TRUE(chip->secured);
  const auto all = Trace();
  EXPECT_GE(Find(all, {"21 00"}), 0);
  EXPECT_LT(Find(all, {"21 ff"}), 0);
  // The same pins with 0xFF on the data port secure nothing.
  chip = Open(kSm2954);
  auto& win = static_cast<TSm2952&>(*w);
  win.EnterProgramMode();
  UsbPut2(0x21, 0xFF);
  win.VppOn();
  Ep3->PinHigh(29);
  for (int pin : {15, 14, 30}) Ep3->PinLow(pin);
  UsbFlush();
  EXPECT_FALSE(chip->secured);
  EXPECT_GT(chip->refused, 0);
}

// With Program ticked and no buffer window Run stops after the guard with the
// window's text and OpAbort set; nothing runs and nothing is counted.
TEST_F(SmByteTest, Sm2952RunRefusesWithoutABufferWindowWhenProgramIsTicked) {
  new TMainForm;
  auto chip = Open(kSm2954);
  chip->cells[0] = 0x00;
  CloseBufferWindows();
  dialogs.Clear();
  const QString counted = MainForm->Edit1->text();
  w->Button1Click();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"必须打开文件才能执行写操作！"});
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->erases, 0);
  EXPECT_EQ(MainForm->Edit1->text(), counted);
  EXPECT_EQ(vp->VccPin(), 0);
  // Program not ticked: Run goes on without a file.
  TickOnly({w->CheckBox1, w->CheckBox2});
  w->Button1Click();
  EXPECT_GT(chip->erases, 0);
  EXPECT_EQ(Text(), "Achieved!");
}

// --- the MSU2958 window ----------------------------------------------------------------

// Every entry into the programming state gives 48 clock pulses; Erase enters
// twice. A chip reset after its clocks takes no write.
TEST_F(SmByteTest, Msu2958ClocksTheChipInAtEveryEntry) {
  struct Step {
    const char* name;
    void (TMcs51Frame::*run)();
    int pulses;
  } steps[] = {{"Blank", &TMcs51Frame::BlankClick, 48},
               {"Erase", &TMcs51Frame::EraseClick, 96},
               {"Security", &TMcs51Frame::SecrityClick, 48}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    Open(kMsu2958);
    (w.get()->*s.run)();
    EXPECT_EQ(Count(Trace(), High(19)), s.pulses);
  }
  auto chip = Open(kMsu2958);
  auto& win = static_cast<TMsu2958x&>(*w);
  win.EnterProgramMode();
  Ep3->PinLow(9);
  Ep3->PinHigh(9);  // a reset without the clocks after it
  win.SetPins({14, 15}, 1);
  Ep3->SetBusMode(15);
  Ep3->PinHigh(29);
  Ep3->SelectVppPin(31);
  win.SetAddress(0x10);
  win.ProgramByte(0x3C);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x10], 0xFF);
  EXPECT_LT(chip->clocks, sim::SmByteChip::EntryClocks);
}

TEST_F(SmByteTest, Msu2958EraseWaitsTheChosenTimeInOneWrite) {
  const int waits[] = {5, 10, 20};
  for (int item = 0; item < 3; ++item) {
    SCOPED_TRACE(item);
    auto chip = Open(kMsu2958);
    chip->cells[0] = 0x00;
    w->RadioGroup1->SetItemIndex(item);
    w->EraseClick();
    EXPECT_EQ(chip->erases, 1);
    const auto writes = vp->WriteTexts();
    const long inOne = std::count_if(writes.begin(), writes.end(), [&](const std::string& t) {
      std::string run;
      for (int i = 0; i < waits[item]; ++i) run += (i ? " | 1c" : "1c");
      return t.find(run) != std::string::npos && t.find(run + " | 1c") == std::string::npos;
    });
    EXPECT_EQ(inOne, 1) << vp->TraceText();
  }
  // An erase without the pre-erase before it is refused by the part.
  auto chip = Open(kMsu2958);
  chip->cells[0] = 0x00;
  auto& win = static_cast<TMsu2958x&>(*w);
  win.EnterProgramMode();
  win.SetAddress(0);
  Ep3->SetBusMode(15);
  UsbPut2(0x21, 0xFF);
  Ep3->PinHigh(29);
  Ep3->PinLow(30);
  win.Strobe();
  for (int i = 0; i < 10; ++i) Ep3->Pause100ms();
  UsbFlush();
  EXPECT_EQ(chip->cells[0], 0x00);
}

// Read, Blank and Verify put the 4.5 V on EA through the VCC selector on a
// 5100 and through the VPP selector on the other models; either way the part
// reads back what was programmed.
TEST_F(SmByteTest, Msu2958ReadsWithTheAuxiliarySupplyOfTheModel) {
  struct Model {
    int model;
    const char* aux;
  } models[] = {{5100, "0e 15 9f 00"}, {3900, "0e 14 1f 00"}};
  for (const Model& m : models) {
    SCOPED_TRACE(m.model);
    ConnectProgrammer(m.model);
    auto chip = Open(kMsu2958);
    FileWin->SetLastAddress(0x2FF);
    Pattern(0x300);
    w->WriteClick();
    ASSERT_TRUE(Holds(*chip, 0x300));
    for (auto step : {&TMcs51Frame::VerifyClick, &TMcs51Frame::BlankClick, &TMcs51Frame::ReadRom}) {
      vp->ClearTrace();
      (w.get()->*step)();
      EXPECT_EQ(Count(Trace(), m.aux), 1) << vp->TraceText();
      EXPECT_EQ(vp->auxSupplyPin, 0);
    }
    EXPECT_TRUE(Holds(*chip, 0x300));
    EXPECT_EQ(Text(), "OK");
  }
}

// The contact check covers socket pins 1 to 32, the auto-run wait all 40.
TEST_F(SmByteTest, Msu2958ChecksTheLowThirtyTwoPins) {
  // With "Auto run" ticked a failed contact check refuses without a window.
  settings.autoRun = true;
  SmByteCase c = kMsu2958;
  c.chip.legs &= ~(1ull << 34);  // no leg at pin 35
  Open(c);
  w->BlankClick();
  EXPECT_EQ(Text(), "Blank OK");
  c.chip.legs &= ~(1ull << 24);  // nor at pin 25
  Open(c);
  w->BlankClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Ep3->BadPinCount, 1);
  EXPECT_EQ(Ep3->BadPinList[0], 25);
  Open(kMsu2958);
  settings.answers = {0};
  w->Button1Click();
  settings.autoRun = false;
  EXPECT_EQ(settings.waitMask, 0xFFFFFFFFFFull);
}

// --- the MSU2964 window ----------------------------------------------------------------

TEST_F(SmByteTest, Msu2964SetAddressClearsPortZeroFirst) {
  Open(kMsu2964);
  auto& win = static_cast<TMsu2964x&>(*w);
  std::vector<std::string> want{"10 00"};
  for (int bit = 0; bit < 8; ++bit) want.push_back(Pin(0x1234 & (0x100 << bit), 21 + bit));
  want.push_back("21 34");
  EXPECT_EQ(Sent([&] { win.SetAddress(0x1234); }), want);
  EXPECT_EQ(Sent([&] { win.NextAddress(); }), std::vector<std::string>{"21 35"});
}

// Per byte four command cycles and two changes of PSEN; the bound is the
// row, whatever the buffer window holds.
TEST_F(SmByteTest, Msu2964ProgramsEveryByteOfTheRowWithFourCycles) {
  auto chip = Open(kMsu2964);
  Pattern(0x1000);
  FileWin->SetLastAddress(0xFF);
  w->WriteClick();
  EXPECT_EQ(chip->programmed, 0x1000);
  EXPECT_TRUE(Holds(*chip, 0x1000));
  const auto all = Trace();
  // The power-up's every-pin-low sends each once more, and PSEN goes low twice
  // more (the power-up, before the loop).
  EXPECT_EQ(Count(all, Low(17)), 4 * 0x1000 + 1);
  EXPECT_EQ(Count(all, High(29)), 0x1000);
  EXPECT_EQ(Count(all, Low(29)), 0x1000 + 3);
  EXPECT_EQ(Shown(), "0fff");
}

// Reads sample each byte with 0x01, then two fillers, then a 64-byte reply.
TEST_F(SmByteTest, Msu2964ReadsSixtyFourRepliesOfSixtyFourOnTheFourKilobyteRow) {
  auto chip = Open(kMsu2964);
  for (int i = 0; i < 0x1000; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 5 + 1);
  FileWin->SetLastAddress(0xFFF);
  w->ReadRom();
  EXPECT_TRUE(Holds(*chip, 0x1000));
  const auto all = vp->CommandTexts(true);
  EXPECT_EQ(Count(all, "01"), 0x1000);
  const long first = Find(all, {"01"});
  ASSERT_GE(first, 0);
  EXPECT_EQ(std::count(all.begin() + first, all.end(), "07"), 64);
  std::vector<std::string> tail{"01", "21 40", "00", "00", "07"};
  EXPECT_GE(Find(all, tail), 0) << vp->TraceText();
}

TEST_F(SmByteTest, Msu2964EraseUnprotectsThenWaitsTheChosenTime) {
  const int waits[] = {10, 20, 30};
  for (int item = 0; item < 3; ++item) {
    SCOPED_TRACE(item);
    auto chip = Open(kMsu2964);
    chip->cells[0x8000] = 0x00;
    chip->secured = true;
    w->RadioGroup1->SetItemIndex(item);
    w->EraseClick();
    EXPECT_FALSE(chip->secured);
    EXPECT_EQ(chip->erases, 1);
    EXPECT_EQ(chip->cells[0x8000], 0xFF);
    EXPECT_EQ(Count(Trace(), "1c"), waits[item]);
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
  }
}

// Unprotect after its power-up: pins 1 to 8 released, port 0 and the address
// cleared, P3.7 held low 1 ms in the unprotect pattern, then the supplies off.
TEST_F(SmByteTest, Msu2964UnprotectStream) {
  Open(kMsu2964);
  auto& win = static_cast<TMsu2964x&>(*w);
  const auto all = Sent([&] { win.Unprotect(); });
  const auto release = Sent([] {
    for (int pin = 1; pin <= 8; ++pin) Ep3->SetPinControl(pin, 0);
  });
  const auto vppOn = Sent([] { Ep3->SelectVppPin(31); });
  const auto off = Sent([] {
    Ep3->SelectVppPin(0);
    Ep3->SelectVccPin(0);
  });
  std::vector<std::string> want = vppOn;
  want.insert(want.end(), release.begin(), release.end());
  want.push_back("10 00");
  want.push_back("10 00");
  for (int bit = 0; bit < 8; ++bit) want.push_back(Low(21 + bit));
  for (const char* t : {"21 00"}) want.push_back(t);
  for (const auto& t : {High(10), Low(11), Low(12), High(13), High(14), High(15), High(16), High(30), High(29),
                        Low(30), Low(17), std::string("1a"), High(17), High(30), Low(29), std::string("1a"),
                        std::string("1a")})
    want.push_back(t);
  want.insert(want.end(), off.begin(), off.end());
  const long at = Find(all, vppOn);
  ASSERT_GE(at, 0);
  EXPECT_EQ(std::vector<std::string>(all.begin() + at, all.end()), want);
}

// --- the mends -------------------------------------------------------------------------------

// On a PLCC44 entry the contact check and the auto-run wait take the adapter's
// pins, so a part on the adapter is neither refused nor left waiting.
TEST_F(SmByteTest, Plcc44PartsPassTheContactCheckAndAutoRunWaits) {
  new TMainForm;
  for (const SmByteCase* c : kAll) {
    SCOPED_TRACE(c->name);
    auto chip = Open(OnPlcc44(*c));
    settings.detectPins = true;
    Pattern(0x100);
    FileWin->SetLastAddress(0xFF);
    settings.autoRun = c->kind != K2952;
    settings.answers = {1, 0};
    settings.waits = 0;
    settings.waitMask = 0;
    dialogs.Clear();
    w->Button1Click();
    settings.autoRun = false;
    settings.detectPins = false;
    EXPECT_TRUE(dialogs.Texts().empty()) << testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(Text(), "Achieved!");
    EXPECT_TRUE(Holds(*chip, 0x100));
    if (c->kind != K2952) {
      EXPECT_EQ(settings.waitMask, 0xFF7FEFFDFFull);
    }
  }
}

// Program (and Verify) without a buffer window refuse with the window's text
// and OpAbort set, so Run neither verifies nor counts the chip.
TEST_F(SmByteTest, ProgramWithoutABufferWindowIsRefused) {
  new TMainForm;
  for (const SmByteCase* c : kAll) {
    SCOPED_TRACE(c->name);
    auto chip = Open(*c);
    CloseBufferWindows();
    dialogs.Clear();
    OpAbort = 0;
    w->WriteClick();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c->kind == K2958 ? "No file in buffer!"
                                                                         : "必须打开文件才能执行写操作！"});
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(chip->programmed, 0);
    EXPECT_EQ(vp->VccPin(), 0);
    if (c->kind == K2952) continue;
    TickOnly({w->CheckBox3, w->CheckBox4});
    const QString counted = MainForm->Edit1->text();
    w->Button1Click();
    EXPECT_EQ(MainForm->Edit1->text(), counted);
    EXPECT_EQ(OpAbort, 1);
  }
}

// --- the models ------------------------------------------------------------------------------

// A program step with one thing wrong leaves the part as it was.
TEST_F(SmByteTest, ModelsWriteOnlyUnderTheirOwnConditions) {
  struct Spoil {
    const char* name;
    const SmByteCase* c;
    std::function<void()> spoil;
  } spoils[] = {
      {"SM8951 at 5 V on EA", &kSm8951a, [] { Ep3->SetVpp(5000); }},
      {"SM89516 without VCC on its pin", &kSm8958, [] { SocketVccPin = 42; }},
      {"SM2951 on the SM8951 table", &kSm2954, [] {}},
      {"MSU2958 without the 4.5 V", &kMsu2958, [] { Ep3->SetVpp(12000); }},
  };
  for (const Spoil& s : spoils) {
    SCOPED_TRACE(s.name);
    SmByteCase c = *s.c;
    if (s.c == &kSm2954) c.chip.table = Table::Sm8951;
    auto chip = Open(c);
    FileWin->SetLastAddress(0xFF);
    Pattern(0x100);
    s.spoil();
    w->WriteClick();
    EXPECT_EQ(chip->programmed, 0);
    EXPECT_EQ(chip->cells[0], 0xFF);
  }
}

TEST_F(SmByteTest, Msu2964ProgramsOnlyAfterTheWholeUnlockSequence) {
  struct Sequence {
    const char* name;
    std::uint8_t second;
    std::uint8_t command;
    bool written;
  } sequences[] = {{"in order", 0x55, 0xA0, true}, {"wrong unlock", 0x54, 0xA0, false}, {"erase setup", 0x55, 0x80, false}};
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.name);
    auto chip = Open(kMsu2964);
    auto& win = static_cast<TMsu2964x&>(*w);
    win.EnterProgramMode();
    Ep3->SetBusMode(0);
    Ep3->PinHigh(29);
    win.Cycle(0x5555, 0xAA);
    win.Cycle(0x2AAA, s.second);
    win.Cycle(0x5555, s.command);
    win.Cycle(0x0123, 0x3C);
    UsbFlush();
    EXPECT_EQ(chip->cells[0x123], s.written ? 0x3C : 0xFF);
  }
}

TEST_F(SmByteTest, ModelsReadTheNoPowerPatternWithoutVcc) {
  for (const SmByteCase* c : kAll) {
    SCOPED_TRACE(c->name);
    SmByteCase off = *c;
    off.chip.vcc = 42;  // the part's supply is not on the pin the window switches
    Open(off);
    FileWin->SetLastAddress(0xFF);
    w->BlankClick();
    EXPECT_EQ(Text(), "Blank error!");
    EXPECT_EQ(Shown(), "0000");
  }
}

}  // namespace
