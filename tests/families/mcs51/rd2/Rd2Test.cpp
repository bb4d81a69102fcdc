// The 89C51RA2 to RD2 page-mode windows (TT89c51rd2x, TT89c51rc2x and the
// keyed TAt89c51rd2x) on the RD2 chip model: the power-up, the unlock and the
// pulses as streams, the pages up to the buffer window's end, the HSB from the
// boxes, the extra row, round trips, and the refusals that keep Run from going
// on past them.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/mcs51/rd2/At89c51rd2.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/rd2/T89c51rd2.h"
#include "sim/mcs51/Rd2Chip.h"

namespace {

using test::Byte;
using test::Count;
using test::Find;
using test::Texts;



// Fixture for the three RD2-family windows; each test uses the simulated programmer `vp` from the
// base fixture, places a simulated chip and socket with Put, and checks both the command trace and
// the chip model's state.
class Rd2Test : public test::Mcs51WindowTest {
 protected:
  // Each test gets fresh instances of all three windows, created after the base fixture is ready.
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    rd2 = std::make_unique<TT89c51rd2x>();
    rc2 = std::make_unique<TT89c51rc2x>();
    at = std::make_unique<TAt89c51rd2x>();
  }
  // The windows are released before the base fixture's own teardown runs.
  void TearDown() override {
    rd2.reset();
    rc2.reset();
    at.reset();
    Mcs51WindowTest::TearDown();
  }
  // An erased chip with its legs on their contacts: DIP40, or PLCC44 on the
  // adapter (socket pins 10, 21 and 32 left free).
  std::shared_ptr<sim::Rd2Chip> Put(int size, bool keyed = false, bool plcc44 = false) {
    // The model takes its arguments as (size, plcc44, keyed), while Put takes them as (size,
    // keyed, plcc44). Callers that build the chip directly must follow the model's order.
    auto chip = std::make_shared<sim::Rd2Chip>(size, plcc44, keyed);
    vp->Insert(chip);
    socket = std::make_shared<sim::ContactSocket>();
    // Each mask bit marks a socket contact, bit n for pin n+1. In 0xFF7FEFFDFF, bits 9, 20 and 31
    // are clear, which leaves pins 10, 21 and 32 free. The DIP40 mask has all 40 bits set.
    socket->Place(plcc44 ? 0xFF7FEFFDFFull : 0xFFFFFFFFFFull);
    vp->Insert(socket);
    return chip;
  }
  // Compares the first `length` model cells with DataBuffer and stops at the first difference. A
  // length of 0 gives true.
  static bool ChipHoldsBuffer(const sim::Rd2Chip& chip, int length) {
    for (int i = 0; i < length; ++i)
      if (chip.cells[static_cast<std::size_t>(i)] != DataBuffer[i]) return false;
    return true;
  }
  // The window's status label, which every operation below writes its result to.
  static std::string Msg(const TMcs51Frame& w) { return w.Msg->text().toStdString(); }
  std::unique_ptr<TT89c51rd2x> rd2;
  std::unique_ptr<TT89c51rc2x> rc2;
  std::unique_ptr<TAt89c51rd2x> at;
};

// A mode pattern as the five pins 27, 28, 16, 17, 13 are driven ("01111":
// P2.6 low, the others high).
Texts Pins(const char* levels) {
  // The tokens are the pin numbers in hex (27 is 1b, 13 is 0d). A '1' becomes an "08" command and
  // a '0' becomes "09". So Pins("11001") sets pins 27, 28 and 13 high and pins 16 and 17 low.
  static const char* const pins[] = {"1b", "1c", "10", "11", "0d"};
  Texts t;
  for (int i = 0; i < 5; ++i) t.push_back(std::string(levels[i] == '1' ? "08 " : "09 ") + pins[i]);
  return t;
}

// SetAddress of a 64 KB row: the low byte, then A8 to A13 on pins 21 to 26,
// A14 on pin 14 and A15 on pin 15.
Texts Rd2Address(int a) {
  // Index `bit` carries address bit 8+bit. For example, 0x1234 drives pins 22 and 25 ("16", "19")
  // high and the rest low.
  static const char* const pins[] = {"15", "16", "17", "18", "19", "1a", "0e", "0f"};
  Texts t = {"10 " + Byte(a)};
  // Each upper address bit gets its own pin command, even when it is 0. For that reason every
  // address in the trace is exactly nine entries long.
  for (int bit = 0; bit < 8; ++bit) t.push_back(std::string((a >> (8 + bit)) & 1 ? "08 " : "09 ") + pins[bit]);
  return t;
}

// A byte out with its PROG pulse, then the next low address byte.
Texts Loaded(const std::vector<int>& bytes, int from) {
  Texts t;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    t.insert(t.end(), {"21 " + Byte(bytes[i]), "09 1e", "08 1e", "10 " + Byte(from + 1 + static_cast<int>(i))});
  return t;
}

// The same unlock the program-page test spells out: the pattern 27 high, 28 low, 16 high, 17 low,
// 13 low, then 0x55 and 0xAA, each with its own PROG pulse.
const Texts kUnlock = {"08 1b", "09 1c", "08 10", "09 11", "09 0d", "21 55", "09 1e", "08 1e", "21 aa", "09 1e", "08 1e"};
// A commit pulse brackets one "1b" entry between PROG low and PROG high. kLongPulse adds a second
// "1b" after PROG returns high.
const Texts kCommitPulse = {"09 1e", "1b", "08 1e"};
const Texts kLongPulse = {"09 1e", "1b", "08 1e", "1b"};

// The read pattern on P2.6, P2.7, P3.6, P3.7, P3.3.
const Texts kReadPattern = {"09 1b", "08 1c", "08 10", "08 11", "08 0d"};

// Checks row counts and names, the start texts of the Soft Reg boxes, and the supply levels Start
// sets for the T89C51RD2 row: 4.5 V Vpp and 5 V Vcc.
TEST_F(Rd2Test, RegisteredWithTheirRowsAndStartLevels) {
  ASSERT_TRUE(FamilyWindowBuilt("T89C51RD2"));
  ASSERT_TRUE(FamilyWindowBuilt("T89C51RC2"));
  EXPECT_EQ(FamilyWindowFor("T89C51RD2")->DeviceRowCount(), 5);
  EXPECT_EQ(FamilyWindowFor("T89C51RD2")->DeviceRowName(1), "1: P89C51RA2 8Kx");
  EXPECT_EQ(FamilyWindowFor("T89C51RC2")->DeviceRowCount(), 4);
  // The windows the registry built are destroyed here; the remaining checks use the fixture's own
  // instances.
  DestroyFamilyWindows();
  EXPECT_EQ(rd2->windowTitle().toStdString(), "T89C51RD2");
  EXPECT_EQ(rc2->windowTitle().toStdString(), "T89C51RB2/RC2");
  EXPECT_EQ(rd2->Edit1->text().toStdString(), "ff");
  EXPECT_EQ(rd2->Edit2->text().toStdString(), "fc");
  EXPECT_EQ(rd2->Edit3->text().toStdString(), "40");
  EXPECT_EQ(rc2->Edit3->text().toStdString(), "60");
  // The RC2 window hides Edit4, which holds SSB. The RC2 config test relies on this, because there
  // the SSB is left as read.
  EXPECT_TRUE(rc2->Edit4->isHidden());
  EXPECT_TRUE(rd2->CheckCon->isChecked());
  EXPECT_FALSE(rd2->CheckBox2->isChecked());
  Start(*rd2, "T89C51RD2 4", "ATMEL: T89C51RD2");
  EXPECT_EQ(vp->VppMv(), 4500);
  EXPECT_EQ(vp->VccMv(), 5000);
}

// The power-up must open the trace at index 0. The read pattern and the tail must follow it with
// nothing in between, which is why the expected index is want.size().
TEST_F(Rd2Test, PowerUpStream) {
  Put(0x10000);
  Start(*rd2, "T89C51RD2 4", "ATMEL: T89C51RD2");
  rd2->EnterProgramMode();
  const Texts want = {"0e 16 14 00", "09 14", "0e 1a 12 00", "0e 1a 13 00", "0e 17 13 00", "0e 19 07 00",
                      "0e 15 00 00", "1b",    "0e 15 28 00", "1b",          "08 28"};
  const Texts all = Trace();
  ASSERT_EQ(Find(all, want), 0) << vp->TraceText();
  const Texts rest = kReadPattern;
  const Texts tail = {"08 09", "09 1d", "08 1f", "08 0a", "10 00", "09 15", "09 16", "09 17",
                      "09 18", "09 19", "09 1a", "09 0e", "09 0f", "08 1e", "09 1c"};
  // The read pattern and the tail are joined into one sequence, so a single Find checks that the
  // two run back to back.
  EXPECT_EQ(Find(all, [&] {
              Texts t = rest;
              t.insert(t.end(), tail.begin(), tail.end());
              return t;
            }()),
            static_cast<long>(want.size()))
      << vp->TraceText();
  // Vpp is off again once the power-up sequence has run.
  EXPECT_EQ(vp->VppPin(), 0);
}

// Each ticked box clears one HSB bit. The first five RD2 boxes clear bits 0, 1, 2, 5 and 6, giving
// 0x98. The first six RC2 boxes clear bits 0 to 3, 6 and 7, giving 0x30. Six AT boxes clear bits 0
// to 5, giving 0xC0.
TEST_F(Rd2Test, HsbFromTheBoxes) {
  struct Case {
    TRd2Frame* w;
    int ticked;  // the first n boxes
    int want;
  };
  const Case cases[] = {{rd2.get(), 0, 0xFF}, {rd2.get(), 5, 0x98}, {rd2.get(), 2, 0xFC},
                        {rc2.get(), 0, 0xFF}, {rc2.get(), 6, 0x30}, {rc2.get(), 4, 0xF0},
                        {at.get(), 0, 0xFF},  {at.get(), 8, 0x00},  {at.get(), 6, 0xC0}};
  for (const Case& c : cases) {
    // Boxes past `ticked` are unticked explicitly, so every case starts from whatever the previous
    // case left.
    for (std::size_t i = 0; i < c.w->HsbBoxes.size(); ++i) c.w->HsbBoxes[i]->setChecked(static_cast<int>(i) < c.ticked);
    EXPECT_EQ(c.w->HsbFromBoxes(), c.want) << c.w->windowTitle().toStdString() << " " << c.ticked;
  }
  // A disabled box sets no bit.
  for (QCheckBox* box : rd2->HsbBoxes) box->setChecked(true);
  rd2->CheckBox2->setEnabled(false);
  // CheckBox2 owns bit 1. While it is disabled, ticking it has no effect: 0x98 | 0x02 gives 0x9A.
  EXPECT_EQ(rd2->HsbFromBoxes(), 0x98 | 0x02);
}

TEST_F(Rd2Test, ProgramPageStreamAndThePagesUpToTheBufferWindowsEnd) {
  auto chip = Put(0x10000);
  Start(*rd2, "T89C51RD2 4", "ATMEL: T89C51RD2");
  // The buffer is filled 0x2000 bytes deep, but the window's last address of 0x1000 bounds
  // Program. The page holding 0x1000 ends at 0x107F, so cell 0x1080 stays blank.
  Pattern(0x2000);
  FileWin->SetLastAddress(0x1000);
  rd2->WriteClick();
  const Texts all = Trace();
  // The unlock: its pattern, 0x55 and 0xAA each with a PROG pulse.
  const Texts unlock = {"08 1b", "09 1c", "08 10", "09 11", "09 0d", "21 55", "09 1e", "08 1e", "21 aa", "09 1e", "08 1e"};
  EXPECT_GE(Find(all, unlock), 0) << vp->TraceText();
  // Page 80h: address, page-load pattern, 128 bytes each with its next low
  // byte, page-commit pattern, address again, the commit pulse.
  Texts page = {"10 80", "09 15", "09 16", "09 17", "09 18", "09 19", "09 1a", "09 0e", "09 0f",
                "09 1b", "08 1c", "09 10", "08 11", "09 0d"};
  for (int i = 0; i < 128; ++i) page.insert(page.end(), {"21 " + Byte(DataBuffer[0x80 + i]), "09 1e", "08 1e", "10 " + Byte(0x81 + i)});
  // The address is sent again before the commit pulse, using the same nine entries that opened the
  // page.
  page.insert(page.end(), {"09 1b", "08 1c", "08 10", "08 11", "09 0d", "10 80", "09 15", "09 16", "09 17", "09 18",
                           "09 19", "09 1a", "09 0e", "09 0f", "09 1e", "1b", "08 1e"});
  EXPECT_GE(Find(all, page), 0) << vp->TraceText();
  EXPECT_EQ(chip->highestProgrammed, 0x107F);
  EXPECT_TRUE(ChipHoldsBuffer(*chip, 0x1080));
  EXPECT_EQ(chip->cells[0x1080], 0xFF);
  EXPECT_EQ(chip->ignoredWrites, 0);
  EXPECT_EQ(Msg(*rd2), "OK");
  // Verify compares whole 256-byte blocks: what a file leaves past its end is blank.
  std::fill(DataBuffer + 0x1080, DataBuffer + 0x1100, 0xFF);
  rd2->VerifyClick();
  EXPECT_EQ(Msg(*rd2), "OK");
  EXPECT_EQ(OpAbort, 0);
}

TEST_F(Rd2Test, EraseWritesSevenFInTheHsbAndSecurityReadSecu) {
  auto chip = Put(0x2000);
  // The cells are zeroed first, so the check at 0x123 proves the erase really cleared them.
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  Start(*rd2, "T89C51RD2 1", "ATMEL: 89C51RA2");
  rd2->EraseClick();
  // The erase pulse is followed by a second sequence that writes 0x7F to the HSB, each with the
  // long pulse.
  const Texts eraseThenHsb = {"08 1b", "09 1c", "09 10", "09 11", "09 0d", "09 1e", "1b", "08 1e", "1b",
                              "08 1b", "08 1c", "09 10", "09 11", "09 0d", "21 7f", "09 1e", "1b", "08 1e", "1b"};
  EXPECT_GE(Find(Trace(), eraseThenHsb), 0) << vp->TraceText();
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->hsb, 0x7F);
  EXPECT_EQ(chip->cells[0x123], 0xFF);
  EXPECT_EQ(Msg(*rd2), "END");
  chip->cells[0x10] = 0x42;
  rd2->CheckBox2->setChecked(true);
  rd2->SecrityClick();
  // The window reports the value it wrote, 0xFF with bit 1 clear (fd). The chip keeps 0x7D because
  // bit 7 stays cleared from the erase's 0x7F.
  EXPECT_EQ(Msg(*rd2), "HSB=fd OK");
  EXPECT_EQ(chip->hsb, 0x7D);
  rd2->RdSecClick();
  EXPECT_EQ(Msg(*rd2), "HSB = 7d");
  // With LB1 set, ReadRom gets the model's locked value back instead of the stored 0x42. The
  // following check confirms the cell itself is unchanged.
  rd2->ReadRom();
  EXPECT_EQ(DataBuffer[0x10], sim::Mcs51Chip::LockedByte);
  EXPECT_NE(chip->cells[0x10], sim::Mcs51Chip::LockedByte);
}

TEST_F(Rd2Test, ConfigWritesTheSoftRegBytesAndReadConfigShowsThem) {
  auto chip = Put(0x10000);
  Start(*rd2, "T89C51RD2 4", "ATMEL: T89C51RD2");
  // The soft registers are zeroed first, so the box defaults (ff, fc, ff) can be seen arriving.
  chip->bsb = 0x00;
  chip->bsv = 0x00;
  chip->ssb = 0x00;
  rd2->WrConfigClick();
  EXPECT_EQ(chip->bsb, 0xFF);
  EXPECT_EQ(chip->bsv, 0xFC);
  EXPECT_EQ(chip->ssb, 0xFF);
  EXPECT_EQ(Msg(*rd2), "OK");
  rd2->Edit1->setText("12");
  // Only the low byte of the text is written: "1f0" reaches BSV as 0xF0.
  rd2->Edit2->setText("1f0");  // its low byte
  rd2->Edit4->setText("56");
  rd2->WrConfigClick();
  rd2->ReadXAFClick();
  EXPECT_EQ(Msg(*rd2), "BSB=12,BSV=f0,HSB=ff,SSB=56; ID=58,d7,ec");
  rd2->IDClick();
  EXPECT_EQ(Msg(*rd2), "ID= 58,d7,ec,ef");
}

// An unparsable BSV text aborts Config before anything is sent. The chip's BSB keeps 0x33, and the
// status shows BadHexText for every window.
TEST_F(Rd2Test, ASoftRegTextThatIsNoNumberWritesNothing) {
  struct Case {
    TRd2Frame* w;
    const char* params;
    bool keyed;
  } cases[] = {{rd2.get(), "T89C51RD2 4", false}, {rc2.get(), "T89C51RC2 3", false}, {at.get(), "AT89C51RD2 4", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // The socket is emptied so each case's Put replaces the previous chip.
    vp->ClearSocket();
    auto chip = Put(0x10000, c.keyed);
    Start(*c.w, c.params, "ATMEL: T89C51RD2");
    chip->bsb = 0x33;
    c.w->Edit2->setText("zz");
    // OpAbort is cleared so that only this click can set it.
    OpAbort = 0;
    c.w->WrConfigClick();
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(Msg(*c.w), BadHexText);
    EXPECT_TRUE(Trace().empty()) << vp->TraceText();
    EXPECT_EQ(chip->bsb, 0x33);
  }
}

// In the trace for 0x1234, bit 15 is 0 but pin 15 ("0f") still goes high. Bit 14 goes low on pin
// 14 ("0e").
TEST_F(Rd2Test, Rc2HoldsPin15HighAndLeavesByteFiveAsRead) {
  auto chip = Put(0x8000);
  Start(*rc2, "T89C51RC2 3", "ATMEL: AT89C51RC2");
  rc2->SetAddress(0x1234);
  EXPECT_EQ(Trace(), (Texts{"10 34", "09 15", "08 16", "09 17", "09 18", "08 19", "09 1a", "09 0e", "08 0f"}));
  chip->ssb = 0x5A;
  // Edit4 is hidden on this window, so Config leaves SSB at 0x5A while BSV takes the default 0xFC.
  rc2->WrConfigClick();
  EXPECT_EQ(chip->ssb, 0x5A);
  EXPECT_EQ(chip->bsv, 0xFC);
  Pattern(0x8000);
  rc2->WriteClick();
  rc2->VerifyClick();
  EXPECT_EQ(Msg(*rc2), "OK");
  // The buffer is zeroed before the read, so a match proves ReadRom filled all 0x8000 bytes from
  // the chip.
  std::fill(DataBuffer, DataBuffer + 0x8000, 0);
  rc2->ReadRom();
  EXPECT_TRUE(ChipHoldsBuffer(*chip, 0x8000));
}

TEST_F(Rd2Test, ProgramWithoutTheBufferWindowRefusesAndRunStops) {
  // MainForm must exist because Run updates its good-chip count in Edit1, which is checked below.
  new TMainForm;
  auto chip = Put(0x2000);
  Start(*rd2, "T89C51RD2 1", "ATMEL: 89C51RA2");
  Start(*rc2, "T89C51RC2 1", "ATMEL: 89C51RA2");
  // With no buffer window open, Program and Verify have nothing to work from.
  CloseBufferWindows();
  dialogs.Clear();
  rd2->WriteClick();
  EXPECT_EQ(OpAbort, 1);
  rc2->WriteClick();
  rc2->VerifyClick();
  // The RD2 window refuses Program with one text. The RC2 window refuses both Program and Verify
  // with another.
  EXPECT_EQ(dialogs.Texts(), (Texts{"No file in buffer!", "必须打开文件才能执行写操作！", "必须打开文件才能执行写操作！"}));
  EXPECT_TRUE(Trace().empty()) << vp->TraceText();
  // Read and Blank walk the row's range without the window.
  chip->cells[0x1FFF] = 0x00;
  // Blank walks the whole 0x2000 row, so the programmed last byte 0x1FFF is found and shown in
  // Edit6.
  rd2->BlankClick();
  EXPECT_EQ(Msg(*rd2), "Blank error!");
  EXPECT_EQ(rd2->Edit6->text().toStdString(), "1fff");
  // Run: Program refuses, so Config, Verify and Security never run.
  rd2->CheckEra->setChecked(false);
  rd2->CheckBla->setChecked(false);
  rd2->CheckBox2->setChecked(true);
  // With Erase and Blank unticked, Program is the first step. Its refusal leaves the HSB at 0xFF
  // with no commit, and the count at 0.
  rd2->Button1Click();
  EXPECT_EQ(chip->hsb, 0xFF);
  EXPECT_EQ(chip->commits, 0);
  EXPECT_EQ(MainForm->Edit1->text(), "0");
}

TEST_F(Rd2Test, AutoRunOnTheFortyPinMask) {
  new TMainForm;
  auto chip = Put(0x2000);
  Start(*rd2, "T89C51RD2 1", "ATMEL: 89C51RA2");
  Pattern(0x2000);
  // The trace is not kept for this run; only the chip state and the settings counters are checked.
  vp->keepCommands = false;
  settings.autoRun = true;
  // Two prompts are answered, and two waits are recorded. They use the DIP40 mask because this row
  // uses no adapter.
  settings.answers = {1, 0};
  rd2->Button1Click();
  EXPECT_EQ(settings.waits, 2);
  EXPECT_EQ(settings.waitMask, 0xFFFFFFFFFFull);
  EXPECT_EQ(Msg(*rd2), "Achieved!");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_TRUE(ChipHoldsBuffer(*chip, 0x2000));
  EXPECT_EQ(chip->ignoredWrites, 0);
}

TEST_F(Rd2Test, APlcc44EntryRoundTripsOnTheAdapter) {
  // The second argument is plcc44: a 64 KB non-keyed chip on the adapter mask. It is built by hand
  // rather than by Put.
  auto chip = std::make_shared<sim::Rd2Chip>(0x10000, true);
  vp->Insert(chip);
  socket = std::make_shared<sim::ContactSocket>();
  socket->Place(0xFF7FEFFDFFull);
  vp->Insert(socket);
  Start(*rd2, "T89C51RD2 4", "ATMEL: T89C51RD2*P44");
  // The "*P44" title loads the PLCC44 bitstream.
  EXPECT_EQ(LoadedBitstream, "vela3100at51plcc44.bit");
  Pattern(0x10000);
  vp->keepCommands = false;
  rd2->WriteClick();
  rd2->VerifyClick();
  EXPECT_EQ(Msg(*rd2), "OK");
  EXPECT_TRUE(ChipHoldsBuffer(*chip, 0x10000));
}

TEST_F(Rd2Test, TheChipTakesNoWriteWithoutTheUnlockBytes) {
  auto chip = Put(0x2000);
  Start(*rd2, "T89C51RD2 1", "ATMEL: 89C51RA2");
  // Two passes run the same load and commit, without and then with the unlock. The cell stays 0xFF
  // the first time and takes 0x12 the second.
  for (bool unlock : {false, true}) {
    rd2->EnterProgramMode();
    // Bus mode is set by hand here, because the window's own Write path is bypassed.
    Ep3->SetBusMode(15);
    if (unlock) rd2->WriteUnlock();
    rd2->SetAddress(0x40);
    // One byte is loaded with a plain PROG pulse. The commit that follows holds PROG low across a
    // 10 ms pause.
    rd2->SetModePins(TRd2Frame::PageLoadPattern);
    UsbPut2(Mcs51Bits::DataOut, 0x12);
    Ep3->PinLow(30);
    Ep3->PinHigh(30);
    rd2->SetModePins(TRd2Frame::PageCommitPattern);
    Ep3->PinLow(30);
    Ep3->Pause10ms();
    Ep3->PinHigh(30);
    // Power off: the unlock does not outlive the supply.
    Ep3->SelectVccPin(0);
    UsbFlush();
    EXPECT_EQ(chip->cells[0x40], unlock ? 0x12 : 0xFF) << unlock;
    // The count stays at 2 after the second pass: the two pulses of the locked pass were ignored,
    // and the unlocked pass adds none.
    EXPECT_EQ(chip->ignoredWrites, 2);
  }
}

// --- the AT89C51RD2 window ----------------------------------------------------------

TEST_F(Rd2Test, AtFormAndTheOscBoxFollowingTheEntry) {
  // The AT row list has its own naming: its row 4 reads "4:P89C51RD2 64Kx" with no space after the
  // colon.
  ASSERT_TRUE(FamilyWindowBuilt("AT89C51RD2"));
  EXPECT_EQ(FamilyWindowFor("AT89C51RD2")->DeviceRowCount(), 5);
  EXPECT_EQ(FamilyWindowFor("AT89C51RD2")->DeviceRowName(4), "4:P89C51RD2 64Kx");
  DestroyFamilyWindows();
  EXPECT_EQ(at->windowTitle().toStdString(), "ATMEL_RD2");
  EXPECT_TRUE(at->CancelBtn->isHidden());
  EXPECT_TRUE(at->RdIDSub->isHidden());
  EXPECT_EQ(at->HsbGroup->title().toStdString(), "HSB");
  EXPECT_EQ(at->CheckBox2->text().toStdString(), "LB1(加密)");
  EXPECT_EQ(at->CheckBox8->text().toStdString(), "X2 (12/6 colock)");
  EXPECT_EQ(at->SoftRegGroup->title().toStdString(), "Soft Reg");
  EXPECT_EQ(at->Erase->text().toStdString(), "Erease");
  EXPECT_EQ(at->Edit4->text().toStdString(), "ff");
  struct Case {
    const char* params;
    bool oscEnabled;
    int hsbAllTicked;  // what Security writes with all eight boxes ticked
  } cases[] = {{"AT89C51RD2 4", false, 0x20}, {"AT89C51RD2 4 osc=0", false, 0x20}, {"AT89C51RD2 4 osc=1", true, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vp->ClearSocket();
    // Each case places a fresh keyed 64 KB chip.
    auto chip = Put(0x10000, true);
    Start(*at, c.params, "ATMEL: AT89C51RD2");
    EXPECT_EQ(vp->VppMv(), 4500);
    EXPECT_EQ(vp->VccMv(), 5000);
    EXPECT_EQ(at->CheckBox6->isEnabled(), c.oscEnabled);
    for (QCheckBox* box : at->HsbBoxes) box->setChecked(true);
    // A disabled box sets no bit: the OSC bit goes out as 1.
    at->SecrityClick();
    EXPECT_EQ(Msg(*at), "HSB=" + Byte(c.hsbAllTicked) + " OK");
    EXPECT_EQ(chip->hsb, c.hsbAllTicked);
  }
}

// The whole power-up is compared, not searched. It must end with the key byte 69h on the data port
// and its PROG pulse, sent under the pattern 11001.
TEST_F(Rd2Test, AtPowerUpPutsTheAuxSupplyOnEaPin11HighAndSendsTheKey) {
  Put(0x10000, true);
  Start(*at, "AT89C51RD2 4 osc=1", "ATMEL: AT89C51RD2");
  at->EnterProgramMode();
  const Texts want = Join({{"0e 16 14 00", "09 14", "0e 1a 12 00", "0e 1a 13 00", "0e 17 13 00", "0e 19 07 00",
                            "0e 15 00 00", "1b", "0e 15 28 00", "1b", "08 28", "0e 14 1f 00"},
                           kReadPattern,
                           {"08 09", "09 1d", "08 1f", "08 0a", "08 0b"},
                           Rd2Address(0),
                           {"08 1e", "09 1c"},
                           Pins("11001"),
                           {"21 69", "09 1e", "08 1e"}});
  EXPECT_EQ(Trace(), want) << vp->TraceText();
  // Every power-up sends the key before the chip is read; on the adapter the
  // auxiliary supply goes to the package's EA pin.
  struct Case {
    const char* title;
    const char* eaPin;
  } cases[] = {{"ATMEL: AT89C51RD2", "0e 14 1f 00"}, {"ATMEL: AT89C51RD2*P44", "0e 14 21 00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Start runs the window's guarded power-up once, and ReadRom powers up again, so the key and
    // the EA supply command each appear twice.
    Start(*at, "AT89C51RD2 4 osc=1", c.title);
    at->ReadRom();
    const Texts all = Trace();
    // The first "20" entry marks the first read. The key must appear before it in the trace.
    const long firstRead = Find(all, {"20"});
    ASSERT_GT(firstRead, 0) << vp->TraceText();
    EXPECT_GE(Find(all, {"21 69"}), 0);
    EXPECT_LT(Find(all, {"21 69"}), firstRead);
    EXPECT_EQ(std::count(all.begin(), all.end(), "21 69"), 2);  // the guard's power-up and the read's
    EXPECT_EQ(std::count(all.begin(), all.end(), c.eaPin), 2);
  }
}

// On the AT window, each page is committed with two commit pulses, not one. The next page's
// address follows straight after.
TEST_F(Rd2Test, AtProgramEndsEachPageWithTwoCommitPulses) {
  auto chip = Put(0x10000, true);
  Start(*at, "AT89C51RD2 4 osc=1", "ATMEL: AT89C51RD2");
  Pattern(0x10000);
  // The last address 0x1000 stops Program at the end of the page holding it, 0x107F, as on the RD2
  // window.
  FileWin->SetLastAddress(0x1000);
  at->WriteClick();
  std::vector<int> page(128);
  for (int i = 0; i < 128; ++i) page[static_cast<std::size_t>(i)] = DataBuffer[0x80 + i];
  // The page-load pattern is 01010 and the commit pattern is 01110. Between them the address is
  // sent again, before the two pulses.
  const Texts want = Join({Rd2Address(0x80), Pins("01010"), Loaded(page, 0x80), Pins("01110"), Rd2Address(0x80),
                           kCommitPulse, kCommitPulse, Rd2Address(0x100)});
  EXPECT_GE(Find(Trace(), want), 0) << vp->TraceText();
  EXPECT_EQ(Msg(*at), "OK");
  EXPECT_EQ(chip->highestProgrammed, 0x107F);
  EXPECT_TRUE(ChipHoldsBuffer(*chip, 0x1080));
  EXPECT_EQ(chip->ignoredWrites, 0);
  // refused counts writes the keyed model rejected. A correct stream must leave both counters at
  // zero.
  EXPECT_EQ(chip->refused, 0);
}

TEST_F(Rd2Test, AtEraseLoadsAPageOfFfThenErasesAndWritesNoHsb) {
  auto chip = Put(0x10000, true);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  // The erase must not touch the HSB. The chip's 0x3F survives, and no 7F byte appears anywhere in
  // the trace.
  chip->hsb = 0x3F;  // X2 and BLJB programmed: not the erase's to change
  Start(*at, "AT89C51RD2 4 osc=1", "ATMEL: AT89C51RD2");
  at->EraseClick();
  // The erase loads a page of 128 0xFF bytes at address 0 under the load pattern. It then erases
  // with pattern 10000 and the long pulse, and powers down.
  const Texts want = Join({Rd2Address(0), {"0e 19 0f 00", "08 1e"}, kUnlock, Pins("01010"),
                           Loaded(std::vector<int>(128, 0xFF), 0), Pins("10000"), kLongPulse, SupplyPinsOff()});
  const Texts all = Trace();
  EXPECT_GE(Find(all, want), 0) << vp->TraceText();
  EXPECT_EQ(Find(all, {"21 7f"}), -1);
  EXPECT_EQ(Msg(*at), "END");
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x8123], 0xFF);
  EXPECT_EQ(chip->hsb, 0x3F);
  at->BlankClick();
  EXPECT_EQ(Msg(*at), "Blank OK");
  // After the erase, a single programmed byte at 0x4321 fails the blank check, and its address is
  // shown.
  chip->cells[0x4321] = 0x00;
  at->BlankClick();
  EXPECT_EQ(Msg(*at), "Not blank!");
  EXPECT_EQ(at->Edit6->text().toStdString(), "4321");
}

TEST_F(Rd2Test, AtSecurityCommitsTheHsbWithTheRowLoadPulseAndReadSecuShowsIt) {
  auto chip = Put(0x10000, true);
  chip->cells[0x10] = 0x42;
  Start(*at, "AT89C51RD2 4 osc=1", "ATMEL: AT89C51RD2");
  at->CheckBox2->setChecked(true);
  at->SecrityClick();
  // The HSB byte 0xFD (LB1 ticked) is loaded under 11000 and committed under 11011 with one commit
  // pulse. This is the only commit, unlike a program page.
  const Texts want = Join({kUnlock, Pins("11000"), {"21 fd", "09 1e", "08 1e"}, Pins("11011"), kCommitPulse,
                           SupplyPinsOff()});
  EXPECT_GE(Find(Trace(), want), 0) << vp->TraceText();
  EXPECT_EQ(Msg(*at), "HSB=fd OK");
  EXPECT_EQ(chip->hsb, 0xFD);
  at->RdSecClick();
  EXPECT_EQ(Msg(*at), "HSB = fd");
  at->ReadRom();
  EXPECT_EQ(Msg(*at), "OK");
  EXPECT_EQ(DataBuffer[0x10], sim::Mcs51Chip::LockedByte);
  EXPECT_NE(chip->cells[0x10], sim::Mcs51Chip::LockedByte);
  // The MFG button reports the same four signature bytes that ID shows on the T89C51RD2 window.
  at->btnMFG1Click();
  EXPECT_EQ(Msg(*at), "MFG: 58,d7,ec,ef");
}

TEST_F(Rd2Test, AtReadSecuStream) {
  Put(0x10000, true);
  Start(*at, "AT89C51RD2 4 osc=1", "ATMEL: AT89C51RD2");
  at->RdSecClick();
  const Texts want = Join({{"21 69", "09 1e", "08 1e"}, Pins("01011"), {"09 1c", "0e 19 07 00"}, Rd2Address(0), {"20", "08 1c"},
                           SupplyPinsOff()});
  const Texts all = Trace();
  // The read of the security byte must be the very last thing in the trace, ending with the
  // supplies off.
  EXPECT_EQ(Find(all, want), static_cast<long>(all.size() - want.size())) << vp->TraceText();
}

// Config reads the row first, as the signature read gives it, so bytes 2 and 3
// go back as read instead of whatever an earlier reply left behind.
TEST_F(Rd2Test, AtConfigReadsTheRowThenWritesSixBytes) {
  auto chip = Put(0x10000, true);
  Start(*at, "AT89C51RD2 4 osc=1", "ATMEL: AT89C51RD2");
  chip->bsb = 0x00;
  chip->bsv = 0x00;
  chip->ssb = 0x00;
  // Stale reply bytes 0x12 and 0x34 are planted. If Config used them instead of reading the row,
  // they would appear in its write.
  UsbReply[2] = 0x12;
  UsbReply[3] = 0x34;
  at->WrConfigClick();
  const Texts all = Trace();
  // The row read comes first: pattern 00001, address 0, then the read.
  const long rowRead = Find(all, Join({Pins("00001"), Rd2Address(0), {"09 1c", "20"}}));
  ASSERT_GE(rowRead, 0) << vp->TraceText();
  // Six bytes are written from address 0: BSB, BSV, then bytes 2 and 3 as read (FF), then SSB and
  // FF. This happens under the load pattern, with two commit pulses.
  const Texts write = Join({{"0e 19 0f 00"}, Rd2Address(0), kUnlock, Pins("01010"),
                            Loaded({0xFF, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF}, 0), Pins("11010"), kCommitPulse, kCommitPulse,
                            SupplyPinsOff()});
  EXPECT_GT(Find(all, write), rowRead) << vp->TraceText();
  EXPECT_EQ(Msg(*at), "OK");
  EXPECT_EQ(chip->bsb, 0xFF);
  EXPECT_EQ(chip->bsv, 0xFC);
  EXPECT_EQ(chip->ssb, 0xFF);
  at->Edit1->setText("12");
  at->Edit2->setText("1f0");
  at->Edit4->setText("56");
  at->WrConfigClick();
  at->ReadXAFClick();
  EXPECT_EQ(Msg(*at), "BSB=12,BSV=f0,HSB=ff,SSB=56; ID=58,d7,ec");
}

// The T89C51RD2 window's stream has no key and no 4.5 V on EA: the keyed part
// takes none of its writes; nor does it take them with EA at 12 V.
TEST_F(Rd2Test, TheKeyedChipWritesOnlyAfterTheKeyWithEaAt4500mV) {
  // Only the AT window at 4.5 V gets data into the keyed chip. The T89C51RD2 stream, or EA raised
  // to 12 V, leaves it unwritten and counted as ignored or refused.
  struct Case {
    bool atWindow;
    int vppMv;
    bool taken;
  } cases[] = {{false, 4500, false}, {true, 12000, false}, {true, 4500, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.atWindow) + " " + std::to_string(c.vppMv));
    vp->ClearSocket();
    auto chip = Put(0x2000, true);
    // Both windows are driven through the base class, so one loop body serves each case.
    TRd2Frame& w = c.atWindow ? static_cast<TRd2Frame&>(*at) : *rd2;
    Start(w, c.atWindow ? "AT89C51RD2 1" : "T89C51RD2 1", "ATMEL: 89C51RA2");
    // Vpp is forced after Start, overriding the level Start chose for the row.
    Ep3->SetVpp(c.vppMv);
    Pattern(0x2000);
    vp->keepCommands = false;
    w.WriteClick();
    EXPECT_EQ(ChipHoldsBuffer(*chip, 0x2000), c.taken);
    EXPECT_EQ(chip->ignoredWrites > 0 || chip->refused > 0, !c.taken);
  }
}

// The 44-pin part on the adapter: every contact check and the auto-run wait
// take the package's mask, so "Detect pin status" passes the chip.
TEST_F(Rd2Test, AtRunsAPlcc44PartWithThePackageMask) {
  new TMainForm;
  auto chip = Put(0x10000, true, true);
  // With pin detection on, every contact check runs against the PLCC44 mask. Passing therefore
  // proves the free pins 10, 21 and 32 are not demanded.
  settings.detectPins = true;
  Start(*at, "AT89C51RD2 4 osc=1", "ATMEL: AT89C51RD2*P44");
  EXPECT_EQ(LoadedBitstream, "vela3100at51plcc44.bit");
  Pattern(0x10000);
  vp->keepCommands = false;
  settings.autoRun = true;
  settings.answers = {1, 0};
  at->Button1Click();
  EXPECT_EQ(settings.waitMask, 0xFF7FEFFDFFull);
  EXPECT_EQ(Msg(*at), "OK!");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_TRUE(ChipHoldsBuffer(*chip, 0x10000));
  EXPECT_EQ(chip->hsb, 0xFF);
  settings.autoRun = false;
  // A copy of the programmed file is kept, then the buffer is zeroed, so ReadRom's round trip can
  // be compared byte for byte.
  std::vector<unsigned char> file(DataBuffer, DataBuffer + 0x10000);
  std::fill(DataBuffer, DataBuffer + 0x10000, 0);
  at->ReadRom();
  EXPECT_TRUE(std::equal(file.begin(), file.end(), DataBuffer));
  // Byte 5 is inverted in the buffer. Verify must stop there and report the buffer byte as file
  // and the original as chip.
  DataBuffer[5] ^= 0xFF;
  at->VerifyClick();
  EXPECT_EQ(Msg(*at), "0005:Error! (file=" + Byte(DataBuffer[5]) + ",chip=" + Byte(file[5]) + ")");
  EXPECT_EQ(OpAbort, 1);
}

// The sdcc program ends at 2007h: the pages up to the one that holds its last
// byte are programmed whole and the blocks up to that one's are read.
TEST_F(Rd2Test, AnSdccFileProgramsVerifiesAndReadsUpToItsPage) {
  struct Case {
    TRd2Frame* w;
    const char* params;
    bool keyed;
  } cases[] = {{rd2.get(), "T89C51RD2 4", false}, {at.get(), "AT89C51RD2 4 osc=1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vp->ClearSocket();
    auto chip = Put(0x10000, c.keyed);
    Start(*c.w, c.params, "ATMEL: AT89C51RD2");
    // The buffer is set to blank before the hex file loads, so the bytes between its records read
    // as 0xFF.
    std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
    LoadFixture("rd2_pages.hex");
    ASSERT_EQ(DataBuffer[0], 0x02);  // the reset vector's LJMP
    ASSERT_EQ(DataBuffer[0x2007], 0x74);
    // The last address 0x2007 lies in the page 0x2000 to 0x207F. Program stops at 0x207F, and Read
    // and Verify cover the block up to 0x20FF.
    FileWin->SetLastAddress(0x2007);
    // The expected read holds the first 0x2100 bytes, which is the block count ReadRom must fill.
    const std::vector<unsigned char> file(DataBuffer, DataBuffer + 0x2100);
    vp->keepCommands = false;
    c.w->WriteClick();
    EXPECT_EQ(chip->lowestProgrammed, 0);
    EXPECT_EQ(chip->highestProgrammed, 0x207F);
    EXPECT_TRUE(ChipHoldsBuffer(*chip, 0x10000));
    c.w->VerifyClick();
    EXPECT_EQ(Msg(*c.w), "OK");
    std::fill(DataBuffer, DataBuffer + 0x10000, 0);
    c.w->ReadRom();
    EXPECT_TRUE(std::equal(file.begin(), file.end(), DataBuffer));
    // Cell 0x2100 keeps the 0 it was filled with, proving the next block is not read.
    EXPECT_EQ(DataBuffer[0x2100], 0x00);  // the next block is not read
  }
}

TEST_F(Rd2Test, AtWithoutTheBufferWindowRefusesProgramAndVerifyAndRunStops) {
  new TMainForm;
  auto chip = Put(0x10000, true);
  Start(*at, "AT89C51RD2 4 osc=1", "ATMEL: AT89C51RD2");
  CloseBufferWindows();
  dialogs.Clear();
  OpAbort = 0;
  at->WriteClick();
  EXPECT_EQ(OpAbort, 1);
  at->VerifyClick();
  EXPECT_EQ(dialogs.Texts(), (Texts{"No file in buffer!", "必须打开文件才能执行写操作！"}));
  EXPECT_TRUE(Trace().empty()) << vp->TraceText();
  // Read and Blank walk the row's range without the window.
  chip->cells[0xFFFF] = 0x00;
  at->ReadRom();
  EXPECT_EQ(DataBuffer[0xFFFF], 0x00);
  at->BlankClick();
  EXPECT_EQ(Msg(*at), "Not blank!");
  EXPECT_EQ(at->Edit6->text().toStdString(), "ffff");
  at->CheckEra->setChecked(false);
  at->CheckBla->setChecked(false);
  at->CheckBox2->setChecked(true);
  // With Program the first ticked step, its refusal stops Run before Config, Verify and Security.
  at->Button1Click();
  EXPECT_EQ(chip->hsb, 0xFF);
  EXPECT_EQ(chip->commits, 0);
  EXPECT_EQ(MainForm->Edit1->text(), "0");
}

// Run with no step ticked does nothing and counts no good chip.
TEST_F(Rd2Test, RunWithNoStepTickedCountsNothing) {
  new TMainForm;
  Put(0x2000);
  for (TRd2Frame* w : {static_cast<TRd2Frame*>(rd2.get()), static_cast<TRd2Frame*>(rc2.get()),
                       static_cast<TRd2Frame*>(at.get())}) {
    SCOPED_TRACE(w->windowTitle().toStdString());
    // Each window is started with its own row-1 entry.
    Start(*w, std::string(w == at.get() ? "AT89C51RD2" : w == rc2.get() ? "T89C51RC2" : "T89C51RD2") + " 1",
          "ATMEL: 89C51RA2");
    // All six steps are unticked. Run must then report NoRunItemText, count nothing and send no
    // command.
    for (QCheckBox* box : {w->CheckEra, w->CheckBla, w->CheckWri, w->CheckCon, w->CheckVer, w->CheckSec})
      box->setChecked(false);
    w->Button1Click();
    EXPECT_EQ(Msg(*w), NoRunItemText);
    EXPECT_EQ(MainForm->Edit1->text(), "0");
    EXPECT_TRUE(Trace().empty()) << vp->TraceText();
  }
}

}  // namespace
