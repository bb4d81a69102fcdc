// The 89C51RA2 to RD2 page-mode windows (TT89c51rd2x, TT89c51rc2x) on the RD2
// chip model: the power-up, the unlock and the pulses as streams, the pages up
// to the buffer window's end, the HSB from the boxes, the extra row, round
// trips, and the refusals that keep Run from going on past them.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/t89c51rd2.h"
#include "sim/Rd2Chip.h"

namespace {

using Texts = std::vector<std::string>;

// Returns the index where part first appears as an unbroken run inside all, searching from index
// from, or -1 if it never does; for example, all {a,b,c} and part {b,c} give 1. An empty part
// matches at from, and from must not be past the end of all.
long Find(const Texts& all, const Texts& part, long from = 0) {
  auto it = std::search(all.begin() + from, all.end(), part.begin(), part.end());
  return it == all.end() ? -1 : static_cast<long>(it - all.begin());
}

// Formats only the low byte as two lowercase hex digits, matching the trace texts. The mask
// matters in the page stream: the last byte's next address 0x81 + 127 = 0x100 comes out as "00".
std::string Byte(int b) {
  char t[4];
  std::snprintf(t, sizeof t, "%02x", b & 0xFF);
  return t;
}

class Rd2Test : public test::Mcs51WindowTest {
 protected:
  // The base fixture is set up before the two windows are made, and the windows are released first
  // in TearDown, so they never outlive the fixture.
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    rd2 = std::make_unique<TT89c51rd2x>();
    rc2 = std::make_unique<TT89c51rc2x>();
  }
  void TearDown() override {
    rd2.reset();
    rc2.reset();
    Mcs51WindowTest::TearDown();
  }
  // Puts an Rd2Chip of the given size into the simulated programmer, with the second argument
  // false where the PLCC44 test passes true. It then adds a socket with all 40 mask bits set, and
  // returns the chip so tests can read its cells and counters.
  std::shared_ptr<sim::Rd2Chip> Put(int size) {
    auto chip = std::make_shared<sim::Rd2Chip>(size, false);
    vp->Insert(chip);
    socket = std::make_shared<sim::ContactSocket>();
    socket->Place(0xFFFFFFFFFFull);
    vp->Insert(socket);
    return chip;
  }
  // Compares the first length cells with DataBuffer; a length of zero is always true.
  static bool ChipHoldsBuffer(const sim::Rd2Chip& chip, int length) {
    for (int i = 0; i < length; ++i)
      if (chip.cells[static_cast<std::size_t>(i)] != DataBuffer[i]) return false;
    return true;
  }
  static std::string Msg(const TMcs51Frame& w) { return w.Msg->text().toStdString(); }
  std::unique_ptr<TT89c51rd2x> rd2;
  std::unique_ptr<TT89c51rc2x> rc2;
};

// The read pattern on P2.6, P2.7, P3.6, P3.7, P3.3.
const Texts kReadPattern = {"09 1b", "08 1c", "08 10", "08 11", "08 0d"};

// Checks the row counts and names, the window titles and starting field texts, and that Start on
// the RD2 row sets 4500 mV Vpp and 5000 mV Vcc.
TEST_F(Rd2Test, RegisteredWithTheirRowsAndStartLevels) {
  ASSERT_TRUE(FamilyWindowBuilt("T89C51RD2"));
  ASSERT_TRUE(FamilyWindowBuilt("T89C51RC2"));
  EXPECT_EQ(FamilyWindowFor("T89C51RD2")->DeviceRowCount(), 5);
  EXPECT_EQ(FamilyWindowFor("T89C51RD2")->DeviceRowName(1), "1: P89C51RA2 8Kx");
  EXPECT_EQ(FamilyWindowFor("T89C51RC2")->DeviceRowCount(), 4);
  DestroyFamilyWindows();
  EXPECT_EQ(rd2->windowTitle().toStdString(), "T89C51RD2");
  EXPECT_EQ(rc2->windowTitle().toStdString(), "T89C51RB2/RC2");
  EXPECT_EQ(rd2->Edit1->text().toStdString(), "ff");
  EXPECT_EQ(rd2->Edit2->text().toStdString(), "fc");
  EXPECT_EQ(rd2->Edit3->text().toStdString(), "40");
  EXPECT_EQ(rc2->Edit3->text().toStdString(), "60");
  EXPECT_TRUE(rc2->Edit4->isHidden());
  EXPECT_TRUE(rd2->CheckCon->isChecked());
  EXPECT_FALSE(rd2->CheckBox2->isChecked());
  Start(*rd2, "T89C51RD2 4", "ATMEL: T89C51RD2");
  EXPECT_EQ(vp->VppMv(), 4500);
  EXPECT_EQ(vp->VccMv(), 5000);
}

// The power-up sequence must open the trace at index 0. The read pattern and tail must follow
// straight after it, because their match index has to equal want.size().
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
  // The read pattern and tail are joined into one run so a single Find proves they are contiguous.
  EXPECT_EQ(Find(all, [&] {
              Texts t = rest;
              t.insert(t.end(), tail.begin(), tail.end());
              return t;
            }()),
            static_cast<long>(want.size()))
      << vp->TraceText();
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(Rd2Test, HsbFromTheBoxes) {
  struct Case {
    TRd2Frame* w;
    int ticked;  // the first n boxes
    int want;
  };
  // Ticking boxes clears HSB bits. For example, RD2 goes from 0xFF with none ticked to 0x98 with
  // five, and RC2 to 0x30 with six.
  const Case cases[] = {{rd2.get(), 0, 0xFF}, {rd2.get(), 5, 0x98}, {rd2.get(), 2, 0xFC},
                        {rc2.get(), 0, 0xFF}, {rc2.get(), 6, 0x30}, {rc2.get(), 4, 0xF0}};
  for (const Case& c : cases) {
    // Every box past the first n is unticked, so each case starts from exactly n ticked boxes.
    for (std::size_t i = 0; i < c.w->HsbBoxes.size(); ++i) c.w->HsbBoxes[i]->setChecked(static_cast<int>(i) < c.ticked);
    EXPECT_EQ(c.w->HsbFromBoxes(), c.want) << c.w->windowTitle().toStdString() << " " << c.ticked;
  }
  // A disabled box sets no bit.
  for (QCheckBox* box : rd2->HsbBoxes) box->setChecked(true);
  // With every box ticked the result is the five-box value 0x98, plus bit 0x02, which the disabled
  // CheckBox2 leaves set.
  rd2->CheckBox2->setEnabled(false);
  EXPECT_EQ(rd2->HsbFromBoxes(), 0x98 | 0x02);
}

TEST_F(Rd2Test, ProgramPageStreamAndThePagesUpToTheBufferWindowsEnd) {
  auto chip = Put(0x10000);
  Start(*rd2, "T89C51RD2 4", "ATMEL: T89C51RD2");
  Pattern(0x2000);
  // The last address 0x1000 lies in the 128-byte page 0x1000–0x107F. That whole page is written,
  // so programming stops at 0x107F and 0x1080 stays blank.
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
  // Each data byte is followed by a PROG pulse and then the low byte of the next address.
  for (int i = 0; i < 128; ++i) page.insert(page.end(), {"21 " + Byte(DataBuffer[0x80 + i]), "09 1e", "08 1e", "10 " + Byte(0x81 + i)});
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
  // The cells are zeroed first so that 0x123 reading 0xFF proves the erase took effect.
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  Start(*rd2, "T89C51RD2 1", "ATMEL: 89C51RA2");
  rd2->EraseClick();
  const Texts eraseThenHsb = {"08 1b", "09 1c", "09 10", "09 11", "09 0d", "09 1e", "1b", "08 1e", "1b",
                              "08 1b", "08 1c", "09 10", "09 11", "09 0d", "21 7f", "09 1e", "1b", "08 1e", "1b"};
  EXPECT_GE(Find(Trace(), eraseThenHsb), 0) << vp->TraceText();
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->hsb, 0x7F);
  EXPECT_EQ(chip->cells[0x123], 0xFF);
  EXPECT_EQ(Msg(*rd2), "END");
  chip->cells[0x10] = 0x42;
  rd2->CheckBox2->setChecked(true);
  // With CheckBox2 ticked, the message shows HSB fd while the chip stores 0x7D, which Read
  // Security then reports.
  rd2->SecrityClick();
  EXPECT_EQ(Msg(*rd2), "HSB=fd OK");
  EXPECT_EQ(chip->hsb, 0x7D);
  rd2->RdSecClick();
  EXPECT_EQ(Msg(*rd2), "HSB = 7d");
  // Once locked, reading returns LockedByte into the buffer while the chip's own cell keeps 0x42.
  rd2->ReadRom();
  EXPECT_EQ(DataBuffer[0x10], sim::Mcs51Chip::LockedByte);
  EXPECT_NE(chip->cells[0x10], sim::Mcs51Chip::LockedByte);
}

TEST_F(Rd2Test, ConfigWritesTheSoftRegBytesAndReadConfigShowsThem) {
  auto chip = Put(0x10000);
  Start(*rd2, "T89C51RD2 4", "ATMEL: T89C51RD2");
  chip->bsb = 0x00;
  chip->bsv = 0x00;
  chip->ssb = 0x00;
  rd2->WrConfigClick();
  EXPECT_EQ(chip->bsb, 0xFF);
  EXPECT_EQ(chip->bsv, 0xFC);
  EXPECT_EQ(chip->ssb, 0xFF);
  EXPECT_EQ(Msg(*rd2), "OK");
  // After a second config write, these texts must read back. For Edit2's "1f0", only the low byte
  // f0 is written.
  rd2->Edit1->setText("12");
  rd2->Edit2->setText("1f0");  // its low byte
  rd2->Edit4->setText("56");
  rd2->WrConfigClick();
  rd2->ReadXAFClick();
  EXPECT_EQ(Msg(*rd2), "BSB=12,BSV=f0,HSB=ff,SSB=56; ID=58,d7,ec");
  rd2->IDClick();
  EXPECT_EQ(Msg(*rd2), "ID= 58,d7,ec,ef");
}

// An unparsable field aborts before any command is sent: the trace is empty, OpAbort is 1, and BSB
// keeps 0x33.
TEST_F(Rd2Test, ASoftRegTextThatIsNoNumberWritesNothing) {
  auto chip = Put(0x10000);
  Start(*rd2, "T89C51RD2 4", "ATMEL: T89C51RD2");
  chip->bsb = 0x33;
  rd2->Edit2->setText("zz");
  OpAbort = 0;
  rd2->WrConfigClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(Msg(*rd2), "OK");
  EXPECT_TRUE(Trace().empty()) << vp->TraceText();
  EXPECT_EQ(chip->bsb, 0x33);
}

TEST_F(Rd2Test, Rc2HoldsPin15HighAndLeavesByteFiveAsRead) {
  auto chip = Put(0x8000);
  Start(*rc2, "T89C51RC2 3", "ATMEL: AT89C51RC2");
  rc2->SetAddress(0x1234);
  // SetAddress emits the low address byte as one command, followed by single pin levels for the
  // high bits.
  EXPECT_EQ(Trace(), (Texts{"10 34", "09 15", "08 16", "09 17", "09 18", "08 19", "09 1a", "09 0e", "08 0f"}));
  chip->ssb = 0x5A;
  rc2->WrConfigClick();
  // A config write on RC2 leaves SSB at the value the chip held, while BSV takes the default fc.
  EXPECT_EQ(chip->ssb, 0x5A);
  EXPECT_EQ(chip->bsv, 0xFC);
  Pattern(0x8000);
  rc2->WriteClick();
  rc2->VerifyClick();
  EXPECT_EQ(Msg(*rc2), "OK");
  // The buffer is cleared before reading, so the final comparison proves that ReadRom refilled all
  // 32 KB.
  std::fill(DataBuffer, DataBuffer + 0x8000, 0);
  rc2->ReadRom();
  EXPECT_TRUE(ChipHoldsBuffer(*chip, 0x8000));
}

TEST_F(Rd2Test, ProgramWithoutTheBufferWindowRefusesAndRunStops) {
  // A main form is created so that Run has the pass counter in MainForm->Edit1.
  new TMainForm;
  auto chip = Put(0x2000);
  Start(*rd2, "T89C51RD2 1", "ATMEL: 89C51RA2");
  Start(*rc2, "T89C51RC2 1", "ATMEL: 89C51RA2");
  CloseBufferWindows();
  dialogs.Clear();
  rd2->WriteClick();
  EXPECT_EQ(OpAbort, 1);
  rc2->WriteClick();
  rc2->VerifyClick();
  // Program on RD2 gives one message and aborts. On RC2, both Program and Verify show the same
  // refusal. The empty trace shows that none of them reached the chip.
  EXPECT_EQ(dialogs.Texts(), (Texts{"No file in buffer!", "必须打开文件才能执行写操作！", "必须打开文件才能执行写操作！"}));
  EXPECT_TRUE(Trace().empty()) << vp->TraceText();
  // Read and Blank walk the row's range without the window.
  chip->cells[0x1FFF] = 0x00;
  rd2->BlankClick();
  EXPECT_EQ(Msg(*rd2), "Blank error!");
  // Blank still walks the 8 KB row and reports the last address, 1fff, as the first non-blank
  // cell.
  EXPECT_EQ(rd2->Edit6->text().toStdString(), "1fff");
  // Run: Program refuses, so Config, Verify and Security never run.
  rd2->CheckEra->setChecked(false);
  rd2->CheckBla->setChecked(false);
  rd2->CheckBox2->setChecked(true);
  rd2->Button1Click();
  // Because Program refused, the HSB is untouched, no page was committed and the counter stays at
  // 0.
  EXPECT_EQ(chip->hsb, 0xFF);
  EXPECT_EQ(chip->commits, 0);
  EXPECT_EQ(MainForm->Edit1->text(), "0");
}

TEST_F(Rd2Test, AutoRunOnTheFortyPinMask) {
  new TMainForm;
  auto chip = Put(0x2000);
  Start(*rd2, "T89C51RD2 1", "ATMEL: 89C51RA2");
  Pattern(0x2000);
  vp->keepCommands = false;
  // With auto-run on and two scripted answers, Run waits twice for a chip on the full 40-bit
  // socket mask. A successful pass bumps the counter to 1.
  settings.autoRun = true;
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
  // The PLCC44 chip uses its own socket mask, and the *P44 entry must load the PLCC44 bitstream
  // before a full 64 KB write and verify.
  auto chip = std::make_shared<sim::Rd2Chip>(0x10000, true);
  vp->Insert(chip);
  socket = std::make_shared<sim::ContactSocket>();
  socket->Place(0xFF7FEFFDFFull);
  vp->Insert(socket);
  Start(*rd2, "T89C51RD2 4", "ATMEL: T89C51RD2*P44");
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
  // The first pass loads and commits byte 0x12 at 0x40 without the unlock, and the second pass
  // does the same after it.
  for (bool unlock : {false, true}) {
    rd2->EnterProgramMode();
    Ep3->SetBusMode(15);
    if (unlock) rd2->WriteUnlock();
    rd2->SetAddress(0x40);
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
    // Flushes the queued commands so the chip model has acted on them before the checks.
    UsbFlush();
    EXPECT_EQ(chip->cells[0x40], unlock ? 0x12 : 0xFF) << unlock;
    // The count is cumulative. The locked pass's refused writes make it 2, and the unlocked pass
    // adds none.
    EXPECT_EQ(chip->ignoredWrites, 2);
  }
}

}  // namespace
