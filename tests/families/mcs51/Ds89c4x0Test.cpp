// TDs89c4xx and TDs87c520x on the virtual programmer: their power-up, byte,
// option and ID streams, the two signature policies, the lock items, the
// watchdog option, the erase, the refusal of the 3200 and 3300, the whole-chip
// Verify of the flash parts, and round trips through Run.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/mcs51/Ds89c4x0.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "platform/Dialogs.h"
#include "sim/mcs51/DallasChip.h"
#include "sim/SocketChips.h"

namespace {

using test::Count;
using test::Find;
using test::Texts;

class DallasTest : public test::Mcs51WindowTest {
 protected:
  std::shared_ptr<sim::DallasChip> InsertDallas(int size, bool flash, std::array<std::uint8_t, 3> id) {
    auto chip = std::make_shared<sim::DallasChip>(size, flash, id);
    sim::Place(*vp, chip);
    return chip;
  }
  std::shared_ptr<sim::DallasChip> InsertDs89c450() { return InsertDallas(0x10000, true, sim::kDs89c450StandInId); }
  std::shared_ptr<sim::DallasChip> InsertDs87c520() { return InsertDallas(0x4000, false, sim::kDs87c520StandInId); }
  static std::string Text(const TDallas51& w) { return w.Msg->text().toStdString(); }
  static std::unique_ptr<TDallas51> NewWindow(bool flash) {
    if (flash) return std::make_unique<TDs89c4xx>();
    return std::make_unique<TDs87c520x>();
  }
  // The texts Msg showed, in order.
  std::vector<std::string> Messages(TDallas51& w, const std::function<void()>& act) {
    std::vector<std::string> seen;
    auto c = QObject::connect(w.Msg, &QLineEdit::textChanged,
                              [&](const QString& t) { seen.push_back(t.toStdString()); });
    act();
    QObject::disconnect(c);
    return seen;
  }
};

TEST_F(DallasTest, RegisteredWithTheirRowsAndForms) {
  struct Case {
    const char* key;
    int rows;  // "Exit" and the devices
    const char* last;
    const char* caption;
  } cases[] = {{"DS89C4X0", 5, "4: DS89C450 64Kx", "DS89C4x0"}, {"DS87C520", 2, "1: DS87C520 16Kx", "DS87c520"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(FamilyWindowBuilt(c.key));
    auto* w = dynamic_cast<TDallas51*>(FamilyWindowFor(c.key));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DeviceRowCount(), c.rows);
    EXPECT_EQ(w->DeviceRowName(c.rows - 1), c.last);
    EXPECT_EQ(w->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(w->RadioGroup1->ItemIndex(), 2);
    EXPECT_EQ(w->RadioGroup1->Item(2).toStdString(), "3.and no read");
    EXPECT_FALSE(w->Watchdog->isChecked());
    EXPECT_EQ(w->Config->text().toStdString(), "Option");
    EXPECT_EQ(w->Button2->text().toStdString(), "Read OPT");
  }
  DestroyFamilyWindows();
  TDs89c4xx flash;
  TDs87c520x otp;
  // The flash parts' Read is hidden; the one-time part has no erase, in the form or in Run.
  EXPECT_TRUE(flash.Read1->isHidden());
  EXPECT_FALSE(flash.Erase->isHidden());
  EXPECT_FALSE(otp.Read1->isHidden());
  EXPECT_TRUE(otp.Erase->isHidden());
  EXPECT_TRUE(otp.CheckEra->isHidden());
  EXPECT_EQ(otp.Msg->text().toStdString(), "提示信息");
}

// The power-up of every step: VCC off, all pins low, 100 ms, then the entry
// mode with RST high, PSEN low, EA high, address 0 and ALE/PROG high.
TEST_F(DallasTest, EnterProgramModeStreams) {
  const Texts tail = {"0e 1a 12 00", "0e 17 13 00", "1c", "0e 19 07 00"};
  const Texts power = {"0e 15 28 00", "1b", "08 28"};
  const Texts entry = {"09 1b", "09 1c", "09 10", "09 11", "08 09", "09 1d", "08 1f", "10 00", "09 15", "09 16",
                       "09 17", "09 18", "09 19", "09 1a", "09 0e", "09 0f", "08 1e"};
  TDs89c4xx flash;
  Start(flash, "DS89C4X0 4", "DALLAS: DS89C450");
  const Texts a = Queued([&] { flash.EnterProgramMode(); });
  // RST is held low as VCC comes up; EA is raised a second time at the end.
  EXPECT_EQ(a, Join({{"0e 15 00 00", "1b"}, Texts(a.begin() + 2, a.begin() + 42), tail, {"09 09"}, power, entry,
                     {"08 1f"}}));
  EXPECT_EQ(Count(a, "09 28"), 1);  // every pin low: 1 to 40
  TDs87c520x otp;
  Start(otp, "DS87C520 1", "DALLAS: DS87C520");
  const Texts b = Queued([&] { otp.EnterProgramMode(); });
  // The one-time part selects its ground again and has no RST-low step.
  ASSERT_GE(b.size(), 4u);
  EXPECT_EQ(Texts(b.begin(), b.begin() + 4), (Texts{"0e 15 00 00", "1b", "0e 16 14 00", "09 14"}));
  EXPECT_EQ(Texts(b.end() - 24, b.end()), Join({tail, power, entry}));
}

TEST_F(DallasTest, ByteStreamsOfBothParts) {
  const Texts pulse = {"09 1e", "19", "08 1e"};
  TDs89c4xx flash;
  TDs87c520x otp;
  Start(flash, "DS89C4X0 1", "DALLAS: DS89C420");
  // One 100 us pulse, then the strobe on P2.7.
  EXPECT_EQ(Queued([&] { flash.ProgramByte(0x5A); }), Join({{"21 5a"}, pulse, {"09 1c", "08 1c"}}));
  Start(otp, "DS87C520 1", "DALLAS: DS87C520");
  struct Case {
    std::function<void()> send;
    int pulses;
  } cases[] = {{[&] { otp.ProgramByte(0xA5); }, 5}, {[&] { otp.ProgramOptionByte(0xA5); }, 25}};
  for (const Case& c : cases) {
    Texts want = {"21 a5"};
    for (int i = 0; i < c.pulses; ++i) want.insert(want.end(), pulse.begin(), pulse.end());
    EXPECT_EQ(Queued(c.send), want);
  }
}

// Four power-ups, one sample each at 30h, 31h, 60h, FCh in the ID mode, then
// one 64-byte reply; no contact check.
TEST_F(DallasTest, FlashIdTakesFourPowerUpsAndOneReply) {
  auto chip = InsertDs89c450();
  chip->option = 0xF7;
  TDs89c4xx w;
  Start(w, "DS89C4X0 4", "DALLAS: DS89C450");
  w.IDClick();
  EXPECT_EQ(Text(w), "ID= da,89,50,  Watchdog=f7");
  EXPECT_EQ(ReadIdBytes[0], 0xDA);
  EXPECT_EQ(ReadIdBytes[2], 0x50);
  const Texts all = Trace();
  EXPECT_EQ(Count(all, "22"), 4);
  EXPECT_EQ(Count(all, "07"), 1);
  EXPECT_EQ(Count(all, "0e 15 28 00"), 4);
  EXPECT_EQ(Count(all, "0e 1f 00 00"), 0);  // no current check
  for (const char* at : {"10 30", "10 31", "10 60", "10 fc"}) {
    const long here = Find(all, {at});
    ASSERT_GE(here, 0) << at;
    const Texts sample = {"09 1c", "22", "08 1c", "0e 15 00 00"};
    EXPECT_GE(Find(all, sample, here), here) << at;
  }
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(DallasTest, SignaturePolicies) {
  struct Case {
    bool flash;
    std::array<std::uint8_t, 3> read;
    const char* expected;  // the entry's ID bytes
    const char* question;  // nullptr: none asked
  } cases[] = {
      {true, {0xDA, 0x89, 0x50}, "#da,89,50,00", nullptr},
      // The flash window compares bytes 1 and 2 only.
      {true, {0x11, 0x89, 0x50}, "#da,89,50,00", nullptr},
      {true, {0xDA, 0x89, 0x40}, "#da,89,50,00", "Bad type,Continue?"},
      {true, {0xDA, 0x89, 0x40}, "#00,00,00,00", nullptr},
      {false, {0xDA, 0x87, 0x52}, "#da,87,52,00", nullptr},
      {false, {0x11, 0x87, 0x52}, "#da,87,52,00", "Error type?"},
      {false, {0xFF, 0xFF, 0xFF}, "#da,87,52,00", "No chip，\nContinue?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    vp->ClearSocket();
    auto chip = InsertDallas(0x4000, c.flash, c.read);
    auto w = NewWindow(c.flash);
    Start(*w, std::string(c.flash ? "DS89C4X0 1 " : "DS87C520 1 ") + c.expected, "DALLAS");
    for (auto answer : {platform::mrYes, platform::mrNo}) {
      dialogs.Clear();
      dialogs.answers = {answer};
      OpAbort = 0;
      Pattern(0x100);
      w->WriteClick();
      EXPECT_EQ(dialogs.Texts(), c.question ? Texts{c.question} : Texts{});
      const bool programmed = chip->cells[0] == DataBuffer[0];
      EXPECT_EQ(programmed, !c.question || answer == platform::mrYes);
      // A No is a refusal, not a failure.
      EXPECT_EQ(OpAbort, 0);
      std::fill(chip->cells.begin(), chip->cells.end(), 0xFF);
    }
  }
}

TEST_F(DallasTest, SecurityItemsProgramOneLockBitEach) {
  struct Case {
    int item;
    int locks;
    const char* mode;  // the levels of P2.6, P2.7 before the byte: none for the entry mode
  } cases[] = {{0, 0, nullptr}, {1, 1, "08 1b"}, {2, 2, "08 1b"}, {3, 4, "08 1b"}};
  for (bool flash : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.item);
      vp->ClearSocket();
      auto chip = flash ? InsertDs89c450() : InsertDs87c520();
      auto w = NewWindow(flash);
      Start(*w, flash ? "DS89C4X0 4" : "DS87C520 1", "DALLAS");
      w->RadioGroup1->SetItemIndex(c.item);
      w->SecrityClick();
      EXPECT_EQ(chip->locks, c.locks);
      EXPECT_EQ(Text(*w), "OK");
      const Texts all = Trace();
      // Item 0 still pulses 0xFF, in the entry mode.
      const long byte = Find(all, {"08 0d", "21 ff", "09 1e"});
      EXPECT_GE(byte, 0);
      if (c.mode) {
        EXPECT_EQ(all[static_cast<std::size_t>(byte - 4)], c.mode);
      }
      EXPECT_EQ(Count(Texts(all.begin() + byte, all.end()), "09 1e"), flash ? 1 : 25);
      EXPECT_EQ(vp->VccPin(), 0);
    }
  }
}

TEST_F(DallasTest, WatchdogOptionGoesToFchAndReadsBackInTheIdMode) {
  auto chip = InsertDs89c450();
  TDs89c4xx w;
  Start(w, "DS89C4X0 4", "DALLAS: DS89C450");
  w.ConfigClick();
  EXPECT_EQ(Text(w), "Disable Watchdog!");
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(chip->option, 0xFF);
  w.Watchdog->setChecked(true);
  w.ConfigClick();
  EXPECT_EQ(Text(w), "Enabled Watchdog");
  EXPECT_EQ(chip->option, 0xF7);
  EXPECT_GE(Find(Trace(), {"10 fc"}), 0);
  w.Button2->click();
  EXPECT_EQ(Text(w), "ID= da,89,50,  Watchdog=f7");

  vp->ClearSocket();
  auto otp = InsertDs87c520();
  TDs87c520x x;
  Start(x, "DS87C520 1", "DALLAS: DS87C520");
  x.Watchdog->setChecked(true);
  x.ConfigClick();
  EXPECT_EQ(otp->option, 0xF7);
  x.IDClick();
  EXPECT_EQ(Text(x), "ID= da,87,52,  Watchdog=f7");
}

TEST_F(DallasTest, EraseClearsCodeThenOptionWithTenStepsEach) {
  auto chip = InsertDs89c450();
  chip->cells[0x1234] = 0x00;
  chip->option = 0xF7;
  chip->locks = 2;
  TDs89c4xx w;
  Start(w, "DS89C4X0 4", "DALLAS: DS89C450");
  std::vector<int> bar;
  QObject::connect(w.RdBar, &QProgressBar::valueChanged, [&](int v) { bar.push_back(v); });
  const auto seen = Messages(w, [&] { w.EraseClick(); });
  EXPECT_EQ(seen, (std::vector<std::string>{"ID= da,89,50,  Watchdog=f7", "R=(da,89,50)  S=(00,00,00)",
                                            "Erase code...", "Erase Option...", "OK"}));
  EXPECT_EQ(bar, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(chip->cells[0x1234], 0xFF);
  EXPECT_EQ(chip->option, 0xFF);
  EXPECT_EQ(chip->locks, 0);
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->optionErases, 1);
}

TEST_F(DallasTest, FlashWindowRefusesModels3200And3300AtEverySelection) {
  for (int model : {3200, 3300}) {
    SCOPED_TRACE(model);
    ConnectProgrammer(model);
    auto chip = InsertDs89c450();
    TDs89c4xx w;
    dialogs.Clear();
    for (int pick = 0; pick < 2; ++pick) Start(w, "DS89C4X0 4", "DALLAS: DS89C450");
    EXPECT_EQ(dialogs.Texts(), (Texts{"Vela3200/3300 not suport this chip!", "Vela3200/3300 not suport this chip!"}));
    EXPECT_EQ(w.CurrentRow(), -1);
    Pattern(0x100);
    w.WriteClick();
    w.IDClick();
    w.Watchdog->setChecked(true);
    w.ConfigClick();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(chip->programmed, 0);
  }
  // The one-time part's window works on those models.
  TDs87c520x otp;
  Start(otp, "DS87C520 1", "DALLAS: DS87C520");
  EXPECT_EQ(otp.CurrentRow(), 1);
}

// The flash parts' Verify compares the whole chip, not only the byte at 0.
TEST_F(DallasTest, FlashVerifyFindsADifferenceBeyondAddressZero) {
  auto chip = InsertDs89c450();
  TDs89c4xx w;
  Start(w, "DS89C4X0 4", "DALLAS: DS89C450");
  Pattern(0x10000);
  std::copy(DataBuffer, DataBuffer + 0x10000, chip->cells.begin());
  w.VerifyClick();
  EXPECT_EQ(Text(w), "OK");
  EXPECT_EQ(OpAbort, 0);
  chip->cells[0x100] ^= 0x01;
  w.VerifyClick();
  EXPECT_EQ(Text(w), "Error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w.Edit6->text().toStdString(), "0100");
  EXPECT_EQ(vp->VccPin(), 0);

  // The one-time part names the address and both bytes.
  vp->ClearSocket();
  auto otp = InsertDs87c520();
  TDs87c520x x;
  Start(x, "DS87C520 1", "DALLAS: DS87C520");
  std::copy(DataBuffer, DataBuffer + 0x4000, otp->cells.begin());
  otp->cells[0x3FFF] = 0x00;
  x.VerifyClick();
  EXPECT_EQ(Text(x), "3fff:Error! (file=" + test::Byte(DataBuffer[0x3FFF]) + ",chip=00)");
}

// Program writes whole 256-byte blocks: a buffer window that ends at 10h
// still programs 000h to 0FFh, and nothing after.
TEST_F(DallasTest, ProgramWritesTheWholeBlockOfTheBufferWindowsEnd) {
  auto chip = InsertDallas(0x4000, true, sim::kDs89c420StandInId);
  TDs89c4xx w;
  Start(w, "DS89C4X0 1", "DALLAS: DS89C420");
  Pattern(0x4000);
  FileWin->SetLastAddress(0x10);
  w.WriteClick();
  EXPECT_EQ(Text(w), "OK");
  EXPECT_EQ(chip->programmed, 0x100);
  EXPECT_EQ(chip->highestProgrammed, 0xFF);
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x100));
}

TEST_F(DallasTest, BlankCheckStopsAtTheFirstProgrammedByte) {
  auto chip = InsertDs87c520();
  TDs87c520x w;
  Start(w, "DS87C520 1", "DALLAS: DS87C520");
  w.BlankClick();
  EXPECT_EQ(Text(w), "Blank OK");
  chip->cells[0x2345] = 0x7F;
  w.BlankClick();
  EXPECT_EQ(Text(w), "Error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w.Edit6->text().toStdString(), "2345");
}

TEST_F(DallasTest, ProgramWithoutTheBufferWindowRefuses) {
  for (bool flash : {true, false}) {
    vp->ClearSocket();
    auto chip = flash ? InsertDs89c450() : InsertDs87c520();
    auto w = NewWindow(flash);
    Start(*w, flash ? "DS89C4X0 4" : "DS87C520 1", "DALLAS");
    CloseBufferWindows();
    dialogs.Clear();
    OpAbort = 0;
    w->WriteClick();
    EXPECT_EQ(dialogs.Texts(), Texts{"必须打开文件才能执行写操作！"});
    EXPECT_EQ(chip->programmed, 0);
    EXPECT_EQ(OpAbort, 1);
  }
}

// A No to the signature question ends the pass uncounted; the right chip is
// programmed and counted.
TEST_F(DallasTest, NoToTheSignatureQuestionEndsTheRunPassUncounted) {
  new TMainForm;
  auto chip = InsertDallas(0x4000, true, {0xDA, 0x89, 0x30});
  TDs89c4xx w;
  Start(w, "DS89C4X0 1 #da,89,20,00", "DALLAS: DS89C420");
  Pattern(0x4000);
  dialogs.answers = {platform::mrNo};
  w.Button1Click();
  EXPECT_EQ(dialogs.Texts(), Texts{"Bad type,Continue?"});
  EXPECT_EQ(MainForm->Edit1->text(), "0");
  EXPECT_EQ(chip->programmed, 0);
  chip->id = sim::kDs89c420StandInId;
  dialogs.Clear();
  w.Button1Click();
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(Text(w), "Achived");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

// Run's steps in the order of each window: erase (flash only), blank,
// program, option, verify, lock; the chip ends as the buffer, its option and
// its lock bit. The DS87C520 also on the 44-pin adapter.
TEST_F(DallasTest, RunRoundTrips) {
  new TMainForm;
  struct Case {
    const char* params;
    const char* title;
    int size;
    bool flash;
    bool plcc;
    const char* done;
  } cases[] = {{"DS89C4X0 4", "DALLAS: DS89C450", 0x10000, true, false, "Achived"},
               {"DS89C4X0 3", "DALLAS: DS89C440", 0x8000, true, false, "Achived"},
               {"DS89C4X0 4", "DALLAS: DS89C450*P44", 0x10000, true, true, "Achived"},
               {"DS87C520 1", "DALLAS: DS87C520", 0x4000, false, false, "Achieved!"},
               {"DS87C520 1", "DALLAS: DS87C520*P44", 0x4000, false, true, "Achieved!"}};
  int counted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    vp->ClearSocket();
    auto chip = std::make_shared<sim::DallasChip>(c.size, c.flash, c.flash ? sim::kDs89c450StandInId
                                                                               : sim::kDs87c520StandInId, c.plcc);
    sim::Place(*vp, chip);
    if (c.flash) chip->cells[7] = 0x00;  // old contents: Run erases them first
    auto w = NewWindow(c.flash);
    Start(*w, c.params, c.title);
    w->Watchdog->setChecked(true);
    Pattern(c.size);
    vp->keepCommands = false;
    w->Button1Click();
    EXPECT_EQ(Text(*w), c.done);
    EXPECT_EQ(MainForm->Edit1->text(), QString::number(++counted));
    EXPECT_TRUE(CellsMatchBuffer(*chip, c.size));
    EXPECT_EQ(chip->option, 0xF7);
    EXPECT_EQ(chip->locks, 2);  // "3.and no read"
    EXPECT_EQ(vp->unknownCount, 0);
    // Locked against reading now: the one-time part reads FFh.
    if (!c.flash) {
      w->ReadRom();
      EXPECT_EQ(DataBuffer[0], 0xFF);
    }
  }
}

TEST_F(DallasTest, OneTimePartReadsBackWhatItHolds) {
  auto chip = InsertDs87c520();
  for (int i = 0; i < 0x4000; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 5 + 3);
  TDs87c520x w;
  Start(w, "DS87C520 1", "DALLAS: DS87C520");
  std::fill(DataBuffer, DataBuffer + 0x4000, 0);
  w.ReadRom();
  EXPECT_EQ(Text(w), "OK");
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x4000));
}

// The chips as their data sheets have them: the flash parts write at 5 V with
// EA at logic level, the one-time part with 12.5 V on EA after five pulses;
// a pulse too short writes nothing.
TEST_F(DallasTest, ModelsWriteOnlyWithTheirLevelsAndPulses) {
  struct Case {
    const char* name;
    bool flash;
    std::function<void()> spoil;  // run after the program mode is set up
    bool written;
  } cases[] = {
      {"flash as the window does it", true, [] {}, true},
      {"flash with EA low", true, [] { Ep3->PinLow(31); }, false},
      {"flash at 3.3 V", true, [] { Ep3->SetVcc(3300); }, false},
      {"one-time part as the window does it", false, [] {}, true},
      {"one-time part without VPP", false, [] { Ep3->SelectVppPin(0); }, false},
      {"one-time part at 5 V on EA", false, [] { Ep3->SetVpp(5000); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vp->ClearSocket();
    auto chip = c.flash ? InsertDs89c450() : InsertDs87c520();
    auto w = NewWindow(c.flash);
    Start(*w, c.flash ? "DS89C4X0 4" : "DS87C520 1", "DALLAS");
    w->EnterProgramMode();
    w->SetModePins(TDallas51::ProgramMode);
    if (c.flash) Ep3->PinHigh(31);
    else Ep3->SelectVppPin(SocketVppPin);
    c.spoil();
    w->SetAddress(0x10);
    w->ProgramByte(0x12);
    UsbFlush();
    EXPECT_EQ(chip->cells[0x10], c.written ? 0x12 : 0xFF);
  }
  // Pulses of 30 us and one pulse short of the one-time part's five.
  vp->ClearSocket();
  auto chip = InsertDs87c520();
  TDs87c520x w;
  Start(w, "DS87C520 1", "DALLAS");
  w.EnterProgramMode();
  w.SetModePins(TDallas51::ProgramMode);
  Ep3->SelectVppPin(SocketVppPin);
  w.SetAddress(0x20);
  UsbPut2(Mcs51Bits::DataOut, 0x12);
  for (int i = 0; i < 5; ++i) {
    Ep3->PinLow(30);
    Ep3->Pause30us();
    Ep3->PinHigh(30);
  }
  w.SetAddress(0x21);
  w.PulseByte(0x34, 4);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x20], 0xFF);
  EXPECT_EQ(chip->cells[0x21], 0xFF);
  EXPECT_EQ(chip->shortPulses, 5);
}

}  // namespace
