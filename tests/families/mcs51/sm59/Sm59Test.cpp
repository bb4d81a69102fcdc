// The SyncMOS ISP-area windows (SM59064, SM59128): the check limit below the
// ISP area, the ISP register's writes and read-back, the erase and protect
// streams, Run's order, the mends, and the flash model they program.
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
#include "families/mcs51/PinTexts.h"
#include "families/mcs51/sm59/Sm59064.h"
#include "families/mcs51/sm59/Sm59128.h"
#include "platform/Dialogs.h"
#include "sim/mcs51/Sm59Chip.h"

namespace {

using test::Find;

using test::High;
using test::Low;
using test::Pin;

// The address: the low byte on port 0, A8..A15 on pins 21..28 (and A16 on 30).
std::vector<std::string> Address(int a, bool a16 = false) {
  char port[8];
  std::snprintf(port, sizeof port, "10 %02x", a & 0xFF);
  std::vector<std::string> out{port};
  for (int bit = 0; bit < 8; ++bit) out.push_back(Pin(a & (0x100 << bit), 21 + bit));
  if (a16) out.push_back(Pin(a & 0x10000, 30));
  return out;
}

enum Sm59Kind { W64, W128 };

struct Case {
  const char* name;
  Sm59Kind kind;
  const char* entry;
  sim::Sm59Spec chip;
};

const Case k64{"SM59064", W64, "SM59064 6", sim::Sm59Part("SM59064", 0x10000, sim::Sm59Table::Sm59064)};
const Case k128{"SM59128", W128, "SM59128 7", sim::Sm59Part("SM59128", 0x20000, sim::Sm59Table::Sm59128)};
const Case k128Row6{"SM59128 row 6", W128, "SM59128 6", sim::Sm59Part("SM59064", 0x10000, sim::Sm59Table::Sm59128)};

class Sm59Test : public test::Mcs51WindowTest {
 protected:
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }

  std::shared_ptr<sim::Sm59Chip> Open(const Case& c, const std::string& title = "SYNCMOS: SM59") {
    w = c.kind == W64 ? std::unique_ptr<TSm59Frame>(new TSm59064x) : std::unique_ptr<TSm59Frame>(new TSm59128x);
    vp->ClearSocket();
    auto chip = std::make_shared<sim::Sm59Chip>(c.chip);
    vp->Insert(chip);
    socket = std::make_shared<sim::ContactSocket>();
    socket->Place(c.chip.legs);
    vp->Insert(socket);
    Start(*w, c.entry, title);
    return chip;
  }
  std::string Text() const { return w->Msg->text().toStdString(); }
  std::string Shown() const { return w->Edit6->text().toStdString(); }
  void TickOnly(std::initializer_list<QCheckBox*> boxes) {
    for (QCheckBox* box : w->GroupBox1->findChildren<QCheckBox*>()) box->setChecked(false);
    for (QCheckBox* box : boxes) box->setChecked(true);
  }
  static bool Holds(const sim::Sm59Chip& chip, int from, int length) {
    return std::equal(DataBuffer + from, DataBuffer + from + length, chip.cells.begin() + from);
  }

  std::unique_ptr<TSm59Frame> w;
};

// --- the check limit ------------------------------------------------------------------

// Blank and Verify stop below the ISP area the radio group names when they
// run; Read and Program cover the row.
TEST_F(Sm59Test, BlankAndVerifyStopBelowTheChosenIspArea) {
  struct Limit {
    const Case* c;
    int code;
    int limit;  // the last address checked
  } limits[] = {{&k64, 0, 0xFFFF}, {&k64, 2, 0xFBFF}, {&k64, 8, 0xEFFF}, {&k128, 2, 0x1FBFF}, {&k128Row6, 1, 0xFDFF}};
  for (const Limit& l : limits) {
    SCOPED_TRACE(std::string(l.c->name) + " code " + std::to_string(l.code));
    auto chip = Open(*l.c);
    w->RadioGroup1->SetItemIndex(l.code);
    const int top = l.c->chip.size - 1;
    // Programmed bytes above the limit are not looked at.
    if (l.limit < top) chip->cells[static_cast<std::size_t>(l.limit + 1)] = 0x00;
    chip->cells[static_cast<std::size_t>(top)] = l.limit < top ? 0x00 : 0xFF;
    w->BlankClick();
    EXPECT_EQ(Text(), "Blank OK");
    EXPECT_EQ(OpAbort, 0);
    char limit[16];
    std::snprintf(limit, sizeof limit, "%04x", l.limit);
    EXPECT_EQ(Shown(), limit);
    // A byte at the limit is.
    chip->cells[static_cast<std::size_t>(l.limit)] = 0x00;
    w->BlankClick();
    EXPECT_EQ(Text(), l.c->kind == W64 ? "Blank error!" : "不空!");
    EXPECT_EQ(Shown(), limit);
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(vp->VccPin(), 0);
    // Verify the same way: the buffer differs only above the limit.
    std::copy(chip->cells.begin(), chip->cells.end(), DataBuffer);
    if (l.limit < top) DataBuffer[top] = 0x12;
    w->VerifyClick();
    EXPECT_EQ(Text(), "OK");
    EXPECT_EQ(Shown(), limit);
    DataBuffer[l.limit] = 0x12;
    w->VerifyClick();
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(Shown(), limit);
  }
}

TEST_F(Sm59Test, VerifyTexts) {
  for (const Case* c : {&k64, &k128}) {
    SCOPED_TRACE(c->name);
    auto chip = Open(*c);
    std::fill(DataBuffer, DataBuffer + 0x1000, 0xFF);
    DataBuffer[0x123] = 0x5A;
    w->VerifyClick();
    EXPECT_EQ(Text(), c->kind == W64 ? "Error!!!" : "0123:Error! (file=5a,chip=ff)");
    EXPECT_EQ(Shown(), "0123");
  }
}

// Program writes the ISP area too; the buffer window's end bounds Read and
// Program to its 256-byte blocks, and the progress ends at the row's end.
TEST_F(Sm59Test, ProgramAndReadCoverTheRowUpToTheBufferWindowsEnd) {
  for (const Case* c : {&k64, &k128}) {
    SCOPED_TRACE(c->name);
    auto chip = Open(*c);
    const int top = c->chip.size - 1;
    Pattern(c->chip.size);
    w->WriteClick();
    EXPECT_TRUE(Holds(*chip, 0, c->chip.size));
    EXPECT_EQ(Text(), "OK");
    char end[16];
    std::snprintf(end, sizeof end, "%04x", top);
    EXPECT_EQ(Shown(), end);

    chip = Open(*c);
    FileWin->SetLastAddress(0x1234);
    w->WriteClick();
    EXPECT_EQ(chip->programmed, 0x1300);
    EXPECT_EQ(Shown(), end);
    std::fill(DataBuffer, DataBuffer + c->chip.size, 0x77);
    w->ReadRom();
    EXPECT_TRUE(Holds(*chip, 0, 0x1300));
    EXPECT_EQ(DataBuffer[0x1300], 0x77);
    EXPECT_EQ(Shown(), end);
  }
}

// --- the ISP register -----------------------------------------------------------------------

TEST_F(Sm59Test, IspWritesGoToTheRegisterAddressOfTheCode) {
  struct Write {
    const Case* c;
    int code;
    int address;
  } writes[] = {{&k64, 5, 0x10A}, {&k64, 0, 0x100}, {&k128, 3, 0x106}, {&k128Row6, 8, 0x110}};
  for (const Write& k : writes) {
    SCOPED_TRACE(std::string(k.c->name) + " code " + std::to_string(k.code));
    auto chip = Open(*k.c);
    chip->isp = 0x00;  // written before: only a clear lets the new code in
    w->RadioGroup1->SetItemIndex(k.code);
    w->Button3Click();
    EXPECT_EQ(chip->isp, 0x00);
    w->Button2Click();
    EXPECT_EQ(chip->isp, 0xFF);
    vp->ClearTrace();
    w->Button3Click();
    EXPECT_EQ(chip->isp, k.code);
    EXPECT_EQ(Text(), "OK");
    const auto at = Address(k.address, k.c == &k128);
    const std::vector<std::string> pattern =
        k.c->kind == W64 ? std::vector<std::string>{High(13), High(11), High(10)}
                         : std::vector<std::string>{High(17), High(29), High(31), High(10), High(11), High(12), High(13),
                                                    Low(14), High(15)};
    auto part = at;
    part.insert(part.end(), pattern.begin(), pattern.end());
    EXPECT_GE(Find(Trace(), part), 0) << vp->TraceText();
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(Sm59Test, ReadIspShowsTheCodeAndSelectsItsItem) {
  struct Answer {
    const Case* c;
    std::uint8_t reg;
    const char* text;
    int item;
  } answers[] = {
      {&k64, 0x03, "ISP=3,(1536 bytes)", 3},   {&k64, 0xFF, "Blank of configration.", 0},
      {&k64, 0x0C, "ISP=12,(6144 bytes)", 8},  {&k64, 0x00, "ISP=0,(0 bytes)", 0},
      {&k128, 0x05, "ISP=05,", 5},             {&k128, 0xFF, "ISP=ff,", 8},
      {&k128Row6, 0x01, "ISP=01,", 1},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.text);
    auto chip = Open(*a.c);
    chip->isp = a.reg;
    w->RadioGroup1->SetItemIndex(6);
    w->Button4Click();
    EXPECT_EQ(Text(), a.text);
    EXPECT_EQ(w->RadioGroup1->ItemIndex(), a.item);
    EXPECT_EQ(vp->VccPin(), 0);
  }
  // The SM59128 reads it at the top address: pin 30 high on the 128 KB row.
  Open(k128);
  w->Button4Click();
  EXPECT_GE(Find(Trace(), Address(0x1FFFF, true)), 0) << vp->TraceText();
}

// --- erase and protect ---------------------------------------------------------------------

TEST_F(Sm59Test, EraseWaitsInHundredMillisecondStepsEachSent) {
  struct Erase {
    const Case* c;
    int steps;
  } erases[] = {{&k64, 10}, {&k128, 5}};
  for (const Erase& e : erases) {
    SCOPED_TRACE(e.c->name);
    auto chip = Open(*e.c);
    chip->cells[0x4321] = 0x00;
    chip->secured = true;
    w->EraseClick();
    EXPECT_EQ(chip->erases, 1);
    EXPECT_EQ(chip->cells[0x4321], 0xFF);
    EXPECT_FALSE(chip->secured);
    EXPECT_EQ(Text(), "OK");
    EXPECT_EQ(vp->VccPin(), 0);
    // Each wait goes out in a bulk write of its own, after the strobe.
    const auto all = Trace();
    const long strobe = Find(all, {Low(17)});
    ASSERT_GE(strobe, 0) << vp->TraceText();
    EXPECT_EQ(std::count(all.begin() + strobe, all.end(), "1c"), e.steps) << vp->TraceText();
  }
}

TEST_F(Sm59Test, SecurityAndProtectMakeTheCodeReadAsFF) {
  for (const Case* c : {&k64, &k128}) {
    SCOPED_TRACE(c->name);
    auto chip = Open(*c);
    FileWin->SetLastAddress(0xFF);
    Pattern(0x100);
    w->WriteClick();
    w->VerifyClick();
    EXPECT_EQ(Text(), "OK");
    w->SecrityClick();
    EXPECT_TRUE(chip->secured);
    EXPECT_EQ(Text(), c->kind == W64 ? "OK" : "加密结束");
    EXPECT_EQ(vp->VccPin(), 0);
    w->VerifyClick();
    EXPECT_EQ(OpAbort, 1);
  }
}

// --- Run ---------------------------------------------------------------------------------------

TEST_F(Sm59Test, RunWithEveryStepLeavesTheChipProgrammedSizedAndSecured) {
  new TMainForm;
  for (const Case* c : {&k64, &k128}) {
    SCOPED_TRACE(c->name);
    auto chip = Open(*c);
    chip->cells[0x10] = 0x00;
    chip->isp = 0x01;
    FileWin->SetLastAddress(0x3FF);
    Pattern(0x400);
    w->RadioGroup1->SetItemIndex(3);
    const QString counted = MainForm->Edit1->text();
    w->Button1Click();
    EXPECT_EQ(Text(), c->kind == W64 ? "Achieved!" : "正常结束");
    EXPECT_NE(MainForm->Edit1->text(), counted);
    // Cleared before it was set, programmed and verified before it was secured.
    EXPECT_EQ(chip->isp, 3);
    EXPECT_TRUE(chip->secured);
    EXPECT_EQ(chip->erases, 1);
    EXPECT_TRUE(Holds(*chip, 0, 0x400));
  }
}

TEST_F(Sm59Test, RunEndsAtAFailedBlankCheckWithNothingCounted) {
  new TMainForm;
  for (const Case* c : {&k64, &k128}) {
    SCOPED_TRACE(c->name);
    auto chip = Open(*c);
    chip->cells[0x10] = 0x00;
    TickOnly({w->CheckBox2, w->CheckBox3, w->CheckBox6, w->CheckBox7});
    const QString counted = MainForm->Edit1->text();
    w->Button1Click();
    EXPECT_EQ(Text(), c->kind == W64 ? "Blank error!" : "不空!");
    EXPECT_EQ(MainForm->Edit1->text(), counted);
    EXPECT_EQ(chip->programmed, 0);
    // The ISP steps before it ran, Pro ISP after Verify did not.
    EXPECT_EQ(chip->isp, c->kind == W64 ? 2 : 0xFF);
  }
}

// A PLCC44 part on the adapter: the contact check and the auto-run wait take
// the package's pins, so neither stops at the adapter's free pins 10, 21, 32.
TEST_F(Sm59Test, Plcc44PartsPassTheContactCheckAndAutoRunWaits) {
  new TMainForm;
  for (const Case* c : {&k64, &k128}) {
    SCOPED_TRACE(c->name);
    Case plcc = *c;
    sim::Sm59OnPlcc44(plcc.chip);
    auto chip = Open(plcc, "SYNCMOS: SM59*P44");
    EXPECT_EQ(SocketVccPin, 42);
    settings.detectPins = true;
    FileWin->SetLastAddress(0xFF);
    Pattern(0x100);
    settings.autoRun = true;
    settings.answers = {1, 0};
    settings.waits = 0;
    dialogs.Clear();
    w->Button1Click();
    settings.autoRun = false;
    EXPECT_EQ(settings.waits, 2);
    EXPECT_EQ(settings.waitMask, 0xFF7FEFFDFFull);
    EXPECT_TRUE(dialogs.Texts().empty()) << testing::PrintToString(dialogs.Texts());
    EXPECT_TRUE(Holds(*chip, 0, 0x100));
    EXPECT_EQ(Text(), c->kind == W64 ? "Achieved!" : "正常结束");
  }
}

// --- the mends ---------------------------------------------------------------------------------

// Program writes at 5 V whatever the operation before it left: after a Read
// at 4.4 V the SM59128 window's Program still programs.
TEST_F(Sm59Test, Sm59128ProgramsAtFiveVoltsAfterARead) {
  auto chip = Open(k128);
  FileWin->SetLastAddress(0xFF);
  w->ReadRom();
  Pattern(0x100);
  w->WriteClick();
  EXPECT_TRUE(Holds(*chip, 0, 0x100));
  EXPECT_EQ(chip->refused, 0);
  EXPECT_EQ(vp->VccMv(), 5000);
}

TEST_F(Sm59Test, ProgramWithoutABufferWindowIsRefused) {
  new TMainForm;
  for (const Case* c : {&k64, &k128}) {
    SCOPED_TRACE(c->name);
    auto chip = Open(*c);
    CloseBufferWindows();
    dialogs.Clear();
    TickOnly({w->CheckBox3, w->CheckBox4});
    const QString counted = MainForm->Edit1->text();
    w->Button1Click();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"必须打开文件才能执行写操作！"});
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(chip->programmed, 0);
    EXPECT_EQ(MainForm->Edit1->text(), counted);
  }
}

// --- the flash model ---------------------------------------------------------------------------

// The byte strobe of each table with one thing wrong leaves the chip as it was.
TEST_F(Sm59Test, ModelWritesOnlyUnderItsTable) {
  struct Spoil {
    const char* name;
    const Case* window;
    sim::Sm59Table chip;
    std::function<void()> spoil;
    bool written;
  } spoils[] = {
      {"SM59064 in order", &k64, sim::Sm59Table::Sm59064, [] {}, true},
      {"SM59128 in order", &k128Row6, sim::Sm59Table::Sm59128, [] {}, true},
      {"4.4 V", &k64, sim::Sm59Table::Sm59064, [] { Ep3->SetVcc(4400); }, false},
      {"PSEN low", &k64, sim::Sm59Table::Sm59064, [] { Ep3->PinLow(29); }, false},
      {"P3.2 high", &k128Row6, sim::Sm59Table::Sm59128, [] { Ep3->PinHigh(12); }, false},
  };
  for (const Spoil& s : spoils) {
    SCOPED_TRACE(s.name);
    Case c = *s.window;
    c.chip.table = s.chip;
    auto chip = Open(c);
    FileWin->SetLastAddress(0xFF);
    Pattern(0x100);
    // The window's own steps up to its program loop, spoiled just before it.
    if (c.kind == W64) {
      auto& win = static_cast<TSm59064x&>(*w);
      Ep3->SetVcc(5000);
      win.EnterProgramMode();
      Ep3->PinLow(31);
      Ep3->PinHigh(29);
    } else {
      auto& win = static_cast<TSm59128x&>(*w);
      Ep3->SetVcc(5000);
      win.EnterProgramMode();
      Ep3->PinHigh(29);
    }
    w->SetModePins(0);
    w->SetAddress(0x10);
    s.spoil();
    UsbPut2(0x21, 0x3C);
    if (c.kind == W64) {
      Ep3->PinLow(30);
      Ep3->PinLow(17);
      Ep3->PinHigh(17);
      Ep3->Pause50us();
      Ep3->PinHigh(30);
    } else {
      Ep3->PinLow(31);
      Ep3->PinLow(17);
      Ep3->PinHigh(17);
      Ep3->Pause50us();
      Ep3->PinHigh(31);
    }
    UsbFlush();
    EXPECT_EQ(chip->cells[0x10], s.written ? 0x3C : 0xFF);
  }
}

// The two tables erase on other patterns: a part erases only by its own.
TEST_F(Sm59Test, ModelErasesOnlyByItsTablesPattern) {
  struct Cross {
    const Case* window;
    sim::Sm59Table chip;
    bool erased;
  } crosses[] = {{&k64, sim::Sm59Table::Sm59064, true},
                 {&k64, sim::Sm59Table::Sm59128, false},
                 {&k128Row6, sim::Sm59Table::Sm59128, true},
                 {&k128Row6, sim::Sm59Table::Sm59064, false}};
  for (const Cross& x : crosses) {
    Case c = *x.window;
    c.chip.table = x.chip;
    SCOPED_TRACE(std::string(c.name) + (x.chip == sim::Sm59Table::Sm59064 ? ", SM59064 part" : ", SM59128 part"));
    auto chip = Open(c);
    chip->cells[0x20] = 0x00;
    w->EraseClick();
    EXPECT_EQ(chip->cells[0x20], x.erased ? 0xFF : 0x00);
  }
}

TEST_F(Sm59Test, ModelLosesAWriteEndedTooSoon) {
  auto chip = Open(k64);
  auto& win = static_cast<TSm59064x&>(*w);
  Ep3->SetVcc(5000);
  win.EnterProgramMode();
  Ep3->PinLow(31);
  Ep3->PinHigh(29);
  w->SetModePins(0);
  w->SetAddress(0x10);
  UsbPut2(0x21, 0x3C);
  Ep3->PinLow(30);
  Ep3->PinLow(17);
  Ep3->PinHigh(17);
  Ep3->PinHigh(30);  // no 50 us
  UsbFlush();
  EXPECT_EQ(chip->cells[0x10], 0xFF);
  EXPECT_EQ(chip->lost, 1);
}

TEST_F(Sm59Test, ModelReadsTheNoPowerPatternWithoutVcc) {
  auto chip = Open(k64);
  chip->spec.vcc = 42;  // the chip's supply is not on the pin the window switches
  FileWin->SetLastAddress(0xFF);
  w->RadioGroup1->SetItemIndex(0);
  w->BlankClick();
  EXPECT_EQ(Text(), "Blank error!");
  EXPECT_EQ(Shown(), "0000");
}

}  // namespace
