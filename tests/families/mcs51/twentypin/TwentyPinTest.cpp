// The 20-pin 8051 windows on the virtual programmer: TP2051x (AT89C1051/2051/
// 4051, the address stepped by XTAL1), TP97c205x (97C1051/2051 OTP, stepped by
// P3.0) and TSm894051x (SyncMOS, byte-serial commands). Their own sequences as
// streams, the walks of 64 read steps to a reply, round trips on the chip
// models, and the refusals and power-offs the windows keep.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <regex>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/twentypin/P2051.h"
#include "families/mcs51/twentypin/P97c2051.h"
#include "families/mcs51/twentypin/Sm894051.h"
#include "link/LinkGlobals.h"
#include "sim/mcs51/TwentyPin51.h"

namespace {

using test::Byte;
using test::Count;
using test::Find;
using test::Texts;




// Returns `times` copies of `part` back to back; zero or a negative count gives an empty list. For
// example, Repeat({"25", "08 0f", "09 0f"}, 64) gives 192 commands, one group of three per read
// step.
Texts Repeat(const Texts& part, int times) {
  Texts out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Joins the parts in the order given into one expected stream, so that a whole sequence can be
// located with a single Find.
Texts TwentyPinCat(std::initializer_list<Texts> parts) {
  Texts out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Shared by the three window fixtures and by the VPP test at the end. Each test drives a window
// against the chip model that Put inserts and then checks the trace, the buffer and the model.
class TwentyPinTest : public test::Mcs51WindowTest {
 protected:
  // Builds a chip model of `size` cells and inserts it, then a fresh contact socket placed with
  // the mask that the auto-run tests later expect as the wait mask. The chip is returned so the
  // test can seed or inspect its cells.
  template <class Chip>
  std::shared_ptr<Chip> Put(int size) {
    auto chip = std::make_shared<Chip>(size);
    vp->Insert(chip);
    // `socket` is reassigned on every call, so socket->Empty() later acts on the most recently
    // placed socket. Tests that put a second chip call vp->ClearSocket first.
    socket = std::make_shared<sim::ContactSocket>();
    socket->Place(0x3FFFFC00ull);
    vp->Insert(socket);
    return chip;
  }
  // Compares the chip's first `size` cells with DataBuffer at the same indices and returns false
  // at the first difference. A chip of size zero passes.
  static bool ChipHoldsBuffer(const sim::TwentyPin51& chip) {
    for (int i = 0; i < chip.size; ++i)
      if (chip.cells[static_cast<std::size_t>(i)] != DataBuffer[i]) return false;
    return true;
  }
  // Each handler leaves its outcome in the Msg label, so this string is what most assertions
  // check.
  std::string Message(const TMcs51Frame& w) const { return w.Msg->text().toStdString(); }
};

// --- TP2051x ----------------------------------------------------------------------------

class P2051Test : public TwentyPinTest {
 protected:
  // The window is created only after the base set-up. TearDown destroys it before the base tears
  // down.
  void SetUp() override {
    TwentyPinTest::SetUp();
    w = std::make_unique<TP2051x>();
  }
  void TearDown() override {
    w.reset();
    TwentyPinTest::TearDown();
  }
  // The row picks both the parameter string and the device title. Only rows 1 to 3 are used: entry
  // 0 is an empty title and a row past 3 would index beyond the array.
  void StartOn(int row) {
    static const char* const titles[] = {"", "ATMEL: AT89C1051", "ATMEL: AT89C2051", "ATMEL: AT89C4051"};
    Start(*w, "P2051 " + std::to_string(row), titles[row]);
  }
  std::unique_ptr<TP2051x> w;
};

// The power-up every operation opens with (after the contact check).
Texts P2051Entry() {
  // The stream expected at the start of each P2051 operation. The tests look for it at index 0 of
  // the trace, so no command may come before it.
  return {"0e 19 0f 00", "0e 17 00 00", "0e 19 09 00", "0e 1a 0e 00", "0e 1b 0f 00", "09 0b", "09 0f",
          "08 10",       "0e 15 1e 00", "1b",          "08 1e",       "1b",          "08 0b",       "08 10"};
}

TEST_F(P2051Test, RegisteredWithItsFormAndStartLevels) {
  ASSERT_TRUE(FamilyWindowBuilt("P2051"));
  TFamilyForm* form = FamilyWindowFor("P2051");
  ASSERT_NE(dynamic_cast<TP2051x*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 4);
  EXPECT_EQ(form->DeviceRowName(3), "3: 89C4051 (4k)");
  DestroyFamilyWindows();
  EXPECT_EQ(w->windowTitle().toStdString(), "P205x");
  EXPECT_EQ(w->RadioGroup1->title().toStdString(), "Sec Mode");
  EXPECT_EQ(w->RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(w->CheckBox4->text().toStdString(), "Vrtify");
  // The globals are given these values before Start so that the later checks show Start left them
  // unchanged.
  SocketVccPin = 40;
  SocketVppPin = 31;
  ContactMaskLo = 0xFFFFFFFF;
  StartOn(2);
  EXPECT_EQ(LoadedBitstream, "vela3100.bit");
  EXPECT_EQ(vp->GndPin(), 20);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->VppMv(), 12000);
  // The window's pins are its own: the 40-pin windows' globals stay.
  EXPECT_EQ(SocketVccPin, 40);
  EXPECT_EQ(SocketVppPin, 31);
  EXPECT_EQ(ContactMaskLo, 0xFFFFFFFFu);
  // Row 2 is the 2 KB part, so the last address is 0x800 - 1 = 0x7FF.
  EXPECT_EQ(FileWin->LastAddress, 0x7FF);
}

TEST_F(P2051Test, ReadIsTheEntryThenSixtyFourReadStepsToAReplyOverTheWholeRow) {
  auto chip = Put<sim::At89cx051>(0x800);
  // The cells are filled with i*7+3 truncated to a byte, so neighbouring cells differ. For
  // example, cell 0x25 holds 262 & 0xFF = 0x06.
  for (int i = 0; i < 0x800; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 3);
  StartOn(2);
  // The buffer window's end does not bound the walk.
  FileWin->SetLastAddress(0x3F);
  w->ReadRom();
  const Texts all = Trace();
  const Texts readMode = {"0e 19 09 00", "09 11", "09 12", "08 13", "08 15"};
  // The first block is 64 read steps followed by one "07" reply. Here the current check comes
  // before the read-mode commands.
  const Texts block = TwentyPinCat({Repeat({"25", "08 0f", "09 0f"}, 64), {"07"}});
  EXPECT_EQ(Find(all, TwentyPinCat({P2051Entry(), test::Mcs51WindowTest::CurrentCheck(), readMode, block})), 0)
      << vp->TraceText();
  // 0x800 bytes read in replies of 64 gives 32 replies.
  EXPECT_EQ(Count(all, "07"), 1 + 32);  // the current check and 32 replies
  // There is one "25" per byte of the whole 2 KB row, although the buffer window ends at 0x3F.
  EXPECT_EQ(Count(all, "25"), 0x800);
  for (int i = 0; i < 0x800; ++i) ASSERT_EQ(DataBuffer[i], chip->cells[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(Message(*w), "OK");
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(P2051Test, ProgramCycleEveryAddressFlushedAndEndsWithRstLow) {
  auto chip = Put<sim::At89cx051>(0x800);
  StartOn(2);
  Pattern(0x800);
  // The counter is taken before the click, so the difference counts only this operation's bulk
  // writes.
  const int writesBefore = vp->writes;
  w->WriteClick();
  const Texts all = Trace();
  const Texts setUp = {"0e 19 0f 00", "0e 1a 0d 00", "08 10", "09 11", "08 12", "08 13", "08 15"};
  const long at = Find(all, TwentyPinCat({P2051Entry(), setUp, {"0e 14 0b 00"}}));
  EXPECT_EQ(at, 0) << vp->TraceText();
  // The program cycle for address 0x123. Find only needs it to appear somewhere after the set-up.
  const Texts cycle = {"26 " + Byte(DataBuffer[0x123]), "09 10", "19", "08 10", "1a", "1a", "08 0f", "09 0f"};
  EXPECT_GE(Find(all, cycle), 0);
  // There is exactly one "19" per address, so no byte is skipped or programmed twice.
  EXPECT_EQ(Count(all, "19"), 0x800);
  // Pin 11 low after the last cycle, then the supplies off.
  const Texts lastCycle = {"26 " + Byte(DataBuffer[0x7FF]), "09 10", "19", "08 10", "1a", "1a", "08 0f", "09 0f", "09 0b"};
  EXPECT_GE(Find(all, lastCycle), 0);
  // One bulk write at least per byte.
  EXPECT_GE(vp->writes - writesBefore, 0x800);
  EXPECT_TRUE(ChipHoldsBuffer(*chip));
  EXPECT_EQ(Message(*w), "OK");
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

// A single non-FF cell at 0x123 fails Blank. The address is shown in Edit6 as four lower-case hex
// digits.
TEST_F(P2051Test, BlankFailureShowsTheAddressAndSetsOpAbort) {
  auto chip = Put<sim::At89cx051>(0x800);
  chip->cells[0x123] = 0x7F;
  StartOn(2);
  w->BlankClick();
  EXPECT_EQ(Message(*w), "Blank error!");
  EXPECT_EQ(w->Edit6->text().toStdString(), "0123");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
  // Once the cell is restored to 0xFF, the next Blank passes and sets OpAbort back to 0 by itself.
  chip->cells[0x123] = 0xFF;
  w->BlankClick();
  EXPECT_EQ(Message(*w), "OK!");
  EXPECT_EQ(OpAbort, 0);
}

// Each row is paired with its part's size. The message shows the first two signature bytes
// separated by a comma, and the third ID byte stays 0xFF.
TEST_F(P2051Test, MfgReadsTheTwoSignatureBytesOfEachSize) {
  const struct {
    int row, size;
    const char* shown;
  } cases[] = {{1, 0x400, "1e,11"}, {2, 0x800, "1e,21"}, {3, 0x1000, "1e,41"}};
  for (const auto& c : cases) {
    vp->ClearSocket();
    // ClearSocket before each Put leaves only this row's chip in the socket.
    Put<sim::At89cx051>(c.size);
    StartOn(c.row);
    w->IDClick();
    EXPECT_EQ(Message(*w), c.shown) << c.row;
    EXPECT_EQ(ReadIdBytes[2], 0xFF);
    const Texts all = Trace();
    EXPECT_GE(Find(all, {"0e 19 09 00", "09 11", "09 12", "09 13", "09 15", "25", "08 0f", "09 0f", "25", "07"}), 0);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(P2051Test, EraseStreamAndRoundTripsOnTheTwoAndFourKilobyteParts) {
  for (int row : {2, 3}) {
    const int size = row == 2 ? 0x800 : 0x1000;
    vp->ClearSocket();
    auto chip = Put<sim::At89cx051>(size);
    // The cells start at 0x00 so that the erase has something to clear, and Blank-style data must
    // come from the erase.
    std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
    StartOn(row);
    w->EraseClick();
    const Texts erase = {"08 10", "08 11", "09 12", "09 13", "09 15", "0e 14 0b 00"};
    const Texts all = Trace();
    EXPECT_GE(Find(all, erase), 0) << vp->TraceText();
    EXPECT_GE(Find(all, {"09 10", "1b", "1b", "1b", "08 10"}), 0);
    EXPECT_EQ(chip->erases, 1);
    EXPECT_EQ(Message(*w), "OK");
    // The pattern is seeded by the row, so the 2 KB and 4 KB passes write different data.
    Pattern(size, row);
    w->WriteClick();
    w->VerifyClick();
    EXPECT_EQ(Message(*w), "OK!") << row;
    EXPECT_EQ(OpAbort, 0);
    std::fill(DataBuffer, DataBuffer + size, 0);
    w->ReadRom();
    Pattern(size, row);
    EXPECT_TRUE(ChipHoldsBuffer(*chip)) << row;
    for (int i = 0; i < size; ++i) ASSERT_EQ(DataBuffer[i], chip->cells[static_cast<std::size_t>(i)]);
    // A byte that differs fails Verify at its address.
    DataBuffer[0x456] ^= 0x01;
    w->VerifyClick();
    EXPECT_EQ(Message(*w), "Error!!!");
    EXPECT_EQ(w->Edit6->text().toStdString(), "0456");
    EXPECT_EQ(OpAbort, 1);
  }
}

// Item 0 writes lock bit 1 in one power-up. Item 1 also writes lock bit 2 in a second power-up.
// Power-ups are counted by the "0e 15 1e 00" command of the entry.
TEST_F(P2051Test, SecurityModesWriteTheirLockBitsInPowerUpsOfTheirOwn) {
  const struct {
    int item;
    bool writeLocked, readLocked;
    long powerUps;
  } cases[] = {{0, true, false, 1}, {1, true, true, 2}};
  for (const auto& c : cases) {
    vp->ClearSocket();
    auto chip = Put<sim::At89cx051>(0x800);
    chip->cells[5] = 0x12;
    StartOn(2);
    w->RadioGroup1->SetItemIndex(c.item);
    w->SecrityClick();
    const Texts all = Trace();
    EXPECT_EQ(Count(all, "0e 15 1e 00"), c.powerUps) << c.item;
    const Texts lock1 = {"0e 19 0f 00", "08 10", "08 11", "08 12", "08 13", "08 15", "0e 14 0b 00", "09 10", "19", "08 10", "1c"};
    // This differs from lock1 only in the fourth and fifth of the five line states ("09 13", "09
    // 15" in place of "08 13", "08 15").
    const Texts lock2 = {"0e 19 0f 00", "08 10", "08 11", "08 12", "09 13", "09 15", "0e 14 0b 00", "09 10", "19", "08 10", "1c"};
    const long first = Find(all, lock1);
    EXPECT_GE(first, 0) << vp->TraceText();
    EXPECT_EQ(Find(all, lock2) >= 0, c.item == 1);
    EXPECT_EQ(chip->writeLocked, c.writeLocked);
    EXPECT_EQ(chip->readLocked, c.readLocked);
    EXPECT_EQ(Message(*w), "OK");
    w->ReadRom();
    // With the read lock set, a read returns LockedByte in place of the seeded 0x12 at cell 5.
    EXPECT_EQ(DataBuffer[5], c.readLocked ? sim::TwentyPin51::LockedByte : 0x12) << c.item;
  }
}

TEST_F(P2051Test, SecurityStopsAtALockBitThatDidNotRun) {
  auto chip = Put<sim::At89cx051>(0x800);
  StartOn(2);
  // Over-current in lock bit 1's current check: no lock bit 2, no "OK".
  vp->faults.overCurrent = true;
  w->SecrityClick();
  vp->faults.overCurrent = false;
  EXPECT_NE(Message(*w), "OK");
  EXPECT_FALSE(chip->writeLocked);
  // A single power-up shows that lock bit 2 was never attempted after the fault.
  EXPECT_EQ(Count(Trace(), "0e 15 1e 00"), 1);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
  // The contact check refuses lock bit 1's entry: nothing more runs.
  settings.detectPins = true;
  socket->Empty();
  // The trace is cleared so that the count below covers only the second click.
  vp->ClearTrace();
  w->SetMessage("before");
  w->SecrityClick();
  EXPECT_NE(Message(*w), "OK");
  EXPECT_EQ(Count(Trace(), "0e 15 1e 00"), 0) << vp->TraceText();
  EXPECT_FALSE(chip->writeLocked);
}

// Each handler is called through a member pointer. dialogs and OpAbort are reset before each one,
// so every refusal is checked on its own.
TEST_F(P2051Test, ProgramAndVerifyRefuseWithoutTheBufferWindow) {
  Put<sim::At89cx051>(0x800);
  StartOn(2);
  CloseBufferWindows();
  for (auto handler : {&TP2051x::WriteClick, &TP2051x::VerifyClick}) {
    dialogs.Clear();
    OpAbort = 0;
    (w.get()->*handler)();
    EXPECT_EQ(dialogs.Texts(), Texts{"必须打开文件才能执行写操作！"});
    EXPECT_EQ(OpAbort, 1);
    // An empty trace shows the refusal happens before any command is queued.
    EXPECT_TRUE(Trace().empty()) << vp->TraceText();
  }
}

TEST_F(P2051Test, AutoRunWaitsOnTheTwentyPinMaskAndCountsEachChip) {
  // The main form is created so that its Edit1 counter can be read after the run.
  new TMainForm;
  auto chip = Put<sim::At89cx051>(0x400);
  StartOn(1);
  Pattern(0x400);
  vp->keepCommands = false;
  settings.autoRun = true;
  // Three answers give three waits. After two accepted chips the third answer of 0 ends the run,
  // which is why there are two erases and a count of "2".
  settings.answers = {1, 1, 0};
  w->Button1Click();
  EXPECT_EQ(settings.waits, 3);
  // The wait uses the same mask that Put placed the socket with.
  EXPECT_EQ(settings.waitMask, 0x3FFFFC00ull);
  EXPECT_EQ(settings.waitGndPin, 20);
  EXPECT_EQ(chip->erases, 2);
  EXPECT_TRUE(chip->readLocked);
  EXPECT_EQ(Message(*w), "Achieved!");
  EXPECT_EQ(MainForm->Edit1->text(), "2");
}

// --- TP97c205x ------------------------------------------------------------------------------

class P97c2051Test : public TwentyPinTest {
 protected:
  void SetUp() override {
    TwentyPinTest::SetUp();
    w = std::make_unique<TP97c205x>();
  }
  void TearDown() override {
    w.reset();
    TwentyPinTest::TearDown();
  }
  // The optional `id` is appended to the parameter string. Row 1 selects the GMS97C1051 title and
  // any other row selects GMS97C2051.
  void StartOn(int row, const std::string& id = "") {
    Start(*w, "P97C2051 " + std::to_string(row) + id, row == 1 ? "LG: GMS97C1051" : "LG: GMS97C2051");
  }
  std::unique_ptr<TP97c205x> w;
};

Texts P97Entry() {
  // The stream expected at the start of each 97C operation, which the tests also look for at index
  // 0.
  return {"0e 19 0f 00", "11 00", "12 00", "13 00", "11 ff", "12 ff", "13 ff", "0e 16 14 00", "09 14",
          "0e 15 00 00", "1b", "0e 15 1e 00", "1b", "08 1e", "0e 17 0f 00", "0e 12 00 00", "1b", "0e 12 7d 00",
          "1b", "08 0c", "09 0b", "1b", "08 0b", "09 0c", "1b"};
}

TEST_F(P97c2051Test, FormAndStartLoadTheBaseDesignAndTheSupplyLevel) {
  ASSERT_TRUE(FamilyWindowBuilt("P97C2051"));
  EXPECT_EQ(w->windowTitle().toStdString(), "P97c205x");
  EXPECT_TRUE(w->ID->text().isEmpty());
  EXPECT_FALSE(w->CancelBtn->isHidden());
  EXPECT_TRUE(w->Erase->isHidden());
  EXPECT_EQ(w->CheckBox1->text().toStdString(), "Blank");
  EXPECT_EQ(w->CheckBox4->text().toStdString(), "Security");
  EXPECT_TRUE(w->CheckBox5->isHidden());
  // A different bitstream and 3300 mV are set first, so the checks below show that Start reloads
  // vela3100.bit and sets 5000 mV.
  LoadBitstream("testpin.bit");
  Ep3->SetVcc(3300);
  StartOn(2);
  EXPECT_EQ(LoadedBitstream, "vela3100.bit");
  EXPECT_EQ(vp->VccMv(), 5000);
}

TEST_F(P97c2051Test, EntryAndReadStepsStepTheAddressWithPin12HighFirst) {
  auto chip = Put<sim::Otp97cx051>(0x800);
  // The cells hold i ^ (i >> 3) truncated to a byte. For example, i = 0x123 gives 0x123 ^ 0x24 =
  // 0x107, so the cell holds 0x07.
  for (int i = 0; i < 0x800; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i ^ (i >> 3));
  StartOn(2);
  w->ReadRom();
  const Texts all = Trace();
  // Unlike P2051, the current check comes inside the read mode, straight after "0e 19 09 00".
  const Texts readMode = TwentyPinCat({{"0e 19 09 00"}, test::Mcs51WindowTest::CurrentCheck(), {"09 11", "09 12", "08 13", "08 15"}});
  // Each step reads twice, once after "08 0c" and once after "09 0c". So 32 steps make the 64
  // reads of one reply.
  const Texts block = TwentyPinCat({Repeat({"25", "08 0c", "25", "09 0c"}, 32), {"07"}});
  EXPECT_EQ(Find(all, TwentyPinCat({P97Entry(), readMode, block})), 0) << vp->TraceText();
  EXPECT_EQ(Count(all, "07"), 1 + 32);
  for (int i = 0; i < 0x800; ++i) ASSERT_EQ(DataBuffer[i], chip->cells[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(Message(*w), "OK!");
  // After a second entry the step starts high again.
  w->IDClick();
  const Texts id = Trace();
  EXPECT_GE(Find(id, TwentyPinCat({P97Entry(), {"0e 19 09 00", "09 11", "09 12", "09 13", "09 15", "25", "08 0c", "25", "07"}})), 0)
      << vp->TraceText();
}

TEST_F(P97c2051Test, ProgramTakesEachByteAfterItsPulsesAndNeverStraddlesAPacket) {
  auto chip = Put<sim::Otp97cx051>(0x800);
  StartOn(2);
  Pattern(0x800);
  // Keeping the transfers lets WriteTexts list each bulk write below.
  vp->keepTransfers = true;
  w->WriteClick();
  const Texts all = Trace();
  // The byte at 0x10 is followed by its 25 pulse groups and then one "09 0c" step.
  const Texts byte = TwentyPinCat({{"26 " + Byte(DataBuffer[0x10])}, Repeat({"09 10", "1d", "08 10"}, 25), {"09 0c"}});
  EXPECT_GE(Find(all, byte), 0) << vp->TraceText();
  // No command may be split across two packets.
  for (const auto& c : vp->commands) ASSERT_NE(c.kind, sim::Command::Straddle) << c.Text();
  // The loop's flushes: after 0FFh, 1FFh, ..., 7FFh.
  int loopFlushes = 0;
  for (const auto& t : vp->WriteTexts()) {
    // Each bulk write's text joins its commands with " | ". The part after the last separator is
    // the write's final command, for example "09 0c".
    const auto last = t.rfind(" | ");
    const std::string tail = last == std::string::npos ? t : t.substr(last + 3);
    if (tail == "08 0c" || tail == "09 0c") ++loopFlushes;
  }
  // 0x800 bytes flushed every 0x100 gives 8 flushes.
  EXPECT_EQ(loopFlushes, 8);
  EXPECT_TRUE(ChipHoldsBuffer(*chip));
  EXPECT_EQ(Message(*w), "OK");
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(P97c2051Test, LockBitsWriteTheirPortTwoPatternsAndSecurityFetchesItsReadSteps) {
  auto chip = Put<sim::Otp97cx051>(0x800);
  chip->cells[3] = 0x5A;
  StartOn(2);
  w->SecrityClick();
  const Texts all = Trace();
  const Texts pulses = Repeat({"09 10", "08 10"}, 25);
  // Each lock write sets port 2 to its pattern (0xFF, then 0xF3) and is followed by 25 pulse
  // pairs.
  for (int port2 : {0xFF, 0xF3})
    EXPECT_GE(Find(all, TwentyPinCat({{"0e 19 0f 00", "13 ff", "12 " + Byte(port2), "0e 14 0b 00", "11 ff"}, pulses})), 0)
        << Byte(port2) << vp->TraceText();
  EXPECT_EQ(chip->locks, 3);
  EXPECT_EQ(Message(*w), "加密成功!");
  // The 129 closing read steps come back in replies of at most 64 samples.
  const long lastLock = Find(all, {"0e 19 09 00", "09 11", "09 12", "08 13", "08 15"}, Find(all, {"12 f3"}));
  ASSERT_GE(lastLock, 0);
  // The tail skips the five read-mode commands, so Find must match at index 0.
  const Texts tail(all.begin() + lastLock + 5, all.end());
  EXPECT_EQ(Find(tail, TwentyPinCat({Repeat({"25"}, 64), {"07"}, Repeat({"25"}, 64), {"07"}, {"25", "07"}})), 0) << vp->TraceText();
  // No reply byte may be left waiting after Security.
  EXPECT_EQ(vp->ReadBackBytes(), 0u);
  // So the next operation's signature read sees the chip's bytes.
  ExpectedIdBytes[0] = chip->signature[0];
  ExpectedIdBytes[1] = chip->signature[1];
  dialogs.Clear();
  w->BlankClick();
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(ReadIdBytes[0], chip->signature[0]);
  w->ReadRom();
  EXPECT_EQ(DataBuffer[3], sim::TwentyPin51::LockedByte);
}

TEST_F(P97c2051Test, SignatureQuestionsAndAnswers) {
  const struct {
    bool chipIn;
    int expected0;
    const char* question;  // nullptr: none asked
  } cases[] = {{true, 0, nullptr}, {true, -1, nullptr}, {true, 0x11, "Type error!\nContinue?"},
               {false, 0x11, "No device placed!\nContinue?"}};
  for (const auto& c : cases) {
    vp->ClearSocket();
    std::shared_ptr<sim::Otp97cx051> chip;
    // Without the chip the data bus floats high.
    if (c.chipIn) chip = Put<sim::Otp97cx051>(0x800);
    StartOn(2);
    // A negative expected0 takes the chip's own signature. Otherwise the given first byte is
    // paired with 0x22.
    if (c.expected0 < 0) {
      ExpectedIdBytes[0] = chip->signature[0];
      ExpectedIdBytes[1] = chip->signature[1];
    } else {
      ExpectedIdBytes[0] = static_cast<std::uint8_t>(c.expected0);
      ExpectedIdBytes[1] = 0x22;
    }
    Pattern(0x800);
    // A case that asks a question is tried with Yes and then No. A case that asks nothing runs
    // once, through the break below.
    for (int answer : {platform::mrYes, platform::mrNo}) {
      dialogs.Clear();
      dialogs.answers = {answer};
      OpAbort = 0;
      vp->ClearTrace();
      w->WriteClick();
      const bool asked = c.question != nullptr;
      EXPECT_EQ(dialogs.Texts(), asked ? Texts{c.question} : Texts{}) << c.expected0;
      // Programming is detected by the presence of any "1d" pulse in the trace.
      const bool programmed = Count(Trace(), "1d") > 0;
      EXPECT_EQ(programmed, !asked || answer == platform::mrYes) << c.expected0;
      if (!asked) break;
    }
  }
}

TEST_F(P97c2051Test, ANoEndsTheRunPassAndNothingIsCounted) {
  new TMainForm;
  auto chip = Put<sim::Otp97cx051>(0x800);
  // The id suffix does not match the chip's signature, so Blank asks "Type error!".
  StartOn(2, " #11,22,00,00");
  Pattern(0x800);
  // Three No answers are supplied, but only one is consumed before the pass ends.
  dialogs.answers = {platform::mrNo, platform::mrNo, platform::mrNo};
  w->Button1Click();
  // Asked once, at Blank; Program never ran.
  EXPECT_EQ(dialogs.Texts(), Texts{"Type error!\nContinue?"});
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_NE(Message(*w), "All right");
  EXPECT_EQ(MainForm->Edit1->text(), "0");
}

TEST_F(P97c2051Test, BlankTakesTheSuppliesOffAfterAPassAndAFailure) {
  auto chip = Put<sim::Otp97cx051>(0x800);
  StartOn(2);
  w->BlankClick();
  EXPECT_EQ(Message(*w), "OK!");
  EXPECT_EQ(vp->VccPin(), 0);
  // A single zeroed cell at 0x700 fails Blank, and its address is shown as "0700".
  chip->cells[0x700] = 0x00;
  w->BlankClick();
  EXPECT_EQ(Message(*w), "Blank error!");
  EXPECT_EQ(w->Edit6->text().toStdString(), "0700");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(P97c2051Test, RoundTripThenOtherDataFailsVerifyAndRunMakesOnePass) {
  new TMainForm;
  auto chip = Put<sim::Otp97cx051>(0x800);
  StartOn(2);
  // Seed 3 fills the buffer for the first round trip.
  Pattern(0x800, 3);
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(Message(*w), "OK!");
  std::fill(DataBuffer, DataBuffer + 0x800, 0);
  w->ReadRom();
  EXPECT_TRUE(ChipHoldsBuffer(*chip));
  // The cells only clear bits: other data does not take.
  Pattern(0x800, 200);
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Message(*w), "Error!!!");

  vp->ClearSocket();
  // A fresh 1 KB chip on row 1 for the run.
  chip = Put<sim::Otp97cx051>(0x400);
  StartOn(1);
  Pattern(0x400);
  // Even with autoRun set this window waits zero times: it makes a single pass and counts one
  // chip.
  settings.autoRun = true;
  vp->keepCommands = false;
  w->Button1Click();
  EXPECT_EQ(settings.waits, 0);
  EXPECT_EQ(Message(*w), "All right");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_EQ(chip->locks, 3);
  EXPECT_TRUE(ChipHoldsBuffer(*chip));
}

// --- TSm894051x ------------------------------------------------------------------------------

class Sm894051Test : public TwentyPinTest {
 protected:
  void SetUp() override {
    TwentyPinTest::SetUp();
    w = std::make_unique<TSm894051x>();
  }
  void TearDown() override {
    w.reset();
    TwentyPinTest::TearDown();
  }
  // Every row uses the same SM894051 title.
  void StartOn(int row) { Start(*w, "SM894051 " + std::to_string(row), "SYNCMOS: SM894051"); }
  std::unique_ptr<TSm894051x> w;
};

// One byte on the bus, then a clock pulse as "08 0f" followed by "09 0f".
Texts ByteClock(int b) { return {"26 " + Byte(b), "08 0f", "09 0f"}; }

TEST_F(Sm894051Test, StartSetsTheGroundGlobalAndItsLevels) {
  EXPECT_EQ(w->windowTitle().toStdString(), "Syncmos 4051");
  // Unlike P2051, Start sets the ground global to 20 while leaving the VCC global at its prior 40.
  SocketGndPin = 0;
  SocketVccPin = 40;
  StartOn(3);
  EXPECT_EQ(SocketGndPin, 20);
  EXPECT_EQ(SocketVccPin, 40);
  EXPECT_EQ(vp->VccMv(), 4400);
  EXPECT_EQ(vp->VppMv(), 10500);
  EXPECT_EQ(LoadedBitstream, "vela3100.bit");
}

TEST_F(Sm894051Test, ReadStrobeAndWriteByteAtClockTheirBytes) {
  auto chip = Put<sim::SyncMos4051>(0x1000);
  chip->cells[0x0ABC] = 0x3C;
  StartOn(3);
  vp->ClearTrace();
  // The trace was cleared first and is compared whole, so the strobe must queue exactly these
  // commands: the address high byte 0x0A, the low byte 0xBC, a 0x00 byte, then the read level and
  // one "25".
  w->ReadStrobe(0x0ABC);
  const Texts read = TwentyPinCat({{"0e 19 0f 00", "08 11", "09 0d", "09 0c"}, ByteClock(0x0A), {"08 0c"}, ByteClock(0xBC),
                          {"08 0d"}, ByteClock(0x00), {"0e 19 09 00", "09 11", "25"}});
  EXPECT_EQ(Trace(), read);
  vp->ClearTrace();
  // Writing sends the same address bytes, then the data byte 0x5A, a second clocked byte, and a
  // two-"19" pulse.
  w->WriteByteAt(0x0ABC, 0x5A);
  const Texts write = TwentyPinCat({{"0e 19 0f 00", "08 11", "09 0d", "09 0c"}, ByteClock(0x0A), {"08 0c"}, ByteClock(0xBC),
                           {"08 0d", "09 0c"}, ByteClock(0x5A), {"08 0c"}, ByteClock(0x23), {"09 11", "19", "19", "08 11"}});
  EXPECT_EQ(Trace(), write);
}

TEST_F(Sm894051Test, ProgramFlushesEachPageAndEndsPastTheLastAddress) {
  auto chip = Put<sim::SyncMos4051>(0x1000);
  StartOn(3);
  Pattern(0x1000);
  // Keeping the transfers lets WriteTexts list each bulk write below.
  vp->keepTransfers = true;
  w->WriteClick();
  // The address of the last byte each bulk write of the loop programs.
  std::vector<int> flushedAt;
  // The pattern captures the two clocked address bytes that follow each address prefix.
  const std::regex address("09 0d \\| 09 0c \\| 26 (..) \\| 08 0f \\| 09 0f \\| 08 0c \\| 26 (..)");
  for (const auto& t : vp->WriteTexts()) {
    int last = -1;
    for (auto m = std::sregex_iterator(t.begin(), t.end(), address); m != std::sregex_iterator(); ++m)
      last = std::stoi((*m)[1].str() + (*m)[2].str(), nullptr, 16);
    if (last >= 0) flushedAt.push_back(last);
  }
  std::vector<int> want;
  for (int a = 0; a <= 0xF00; a += 0x100) want.push_back(a);
  want.push_back(0xFFF);  // the rest goes with the closing commands
  EXPECT_EQ(flushedAt, want);
  // Edit6 ends at "1000", one past the last address 0xFFF.
  EXPECT_EQ(w->Edit6->text().toStdString(), "1000");
  EXPECT_EQ(Message(*w), "OK");
  EXPECT_TRUE(ChipHoldsBuffer(*chip));
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(Sm894051Test, EraseRunsAtFiveVoltsAndLeavesTheReadLevel) {
  auto chip = Put<sim::SyncMos4051>(0x1000);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  StartOn(3);
  w->EraseClick();
  const Texts all = Trace();
  EXPECT_EQ(Find(all, {"0e 13 32 00"}), 0) << vp->TraceText();
  // The erase command byte 0x83 is clocked, then five "1c" are issued between "09 11" and "08 11".
  EXPECT_GE(Find(all, TwentyPinCat({{"0e 19 0f 00", "08 11", "08 0d", "08 0c"}, ByteClock(0x83),
                           {"09 11", "1c", "1c", "1c", "1c", "1c", "08 11", "1b"}})),
            0)
      << vp->TraceText();
  EXPECT_EQ(chip->erases, 1);
  // After the erase the supply is back at the 4400 mV set by Start.
  EXPECT_EQ(vp->VccMv(), 4400);
  EXPECT_EQ(Message(*w), "OK");
}

TEST_F(Sm894051Test, VerifyFailureTakesBothSuppliesOff) {
  auto chip = Put<sim::SyncMos4051>(0x400);
  StartOn(1);
  Pattern(0x400);
  w->WriteClick();
  // Flipping the top bit makes address 0x2A differ from the chip.
  DataBuffer[0x2A] ^= 0x80;
  w->VerifyClick();
  // The expected text has the form "002a:Error! (file=xx,chip=xx)", which fits the 64-byte buffer.
  char want[64];
  std::snprintf(want, sizeof want, "002a:Error! (file=%02x,chip=%02x)", DataBuffer[0x2A], chip->cells[0x2A]);
  EXPECT_EQ(Message(*w), want);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(Sm894051Test, ProgramAndRunRefuseWithoutTheBufferWindow) {
  Put<sim::SyncMos4051>(0x1000);
  StartOn(3);
  CloseBufferWindows();
  dialogs.Clear();
  w->WriteClick();
  EXPECT_EQ(OpAbort, 1);
  w->Button1Click();
  // Both Program and Run show the refusal once each, and neither queues a command.
  EXPECT_EQ(dialogs.Texts(), (Texts{"必须打开文件才能执行写操作！", "必须打开文件才能执行写操作！"}));
  EXPECT_TRUE(Trace().empty()) << vp->TraceText();
}

TEST_F(Sm894051Test, RoundTripSecurityAndAutoRun) {
  new TMainForm;
  auto chip = Put<sim::SyncMos4051>(0x1000);
  StartOn(3);
  // Seed 9 for the round trip. The auto run below uses seed 4.
  Pattern(0x1000, 9);
  w->EraseClick();
  w->BlankClick();
  EXPECT_EQ(Message(*w), "OK!");
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(Message(*w), "OK!");
  std::fill(DataBuffer, DataBuffer + 0x1000, 0);
  w->ReadRom();
  EXPECT_TRUE(ChipHoldsBuffer(*chip));
  w->SecrityClick();
  EXPECT_TRUE(chip->readLocked);
  w->ReadRom();
  EXPECT_EQ(DataBuffer[0x100], sim::TwentyPin51::LockedByte);
  // The cells keep their data while reads return LockedByte.
  EXPECT_NE(chip->cells[0x100], sim::TwentyPin51::LockedByte);

  Pattern(0x1000, 4);
  vp->keepCommands = false;
  settings.autoRun = true;
  // The first answer accepts a chip and the second ends the run, giving two waits and a count of
  // "1".
  settings.answers = {1, 0};
  w->Button1Click();
  EXPECT_EQ(settings.waits, 2);
  EXPECT_EQ(settings.waitMask, 0x3FFFFC00ull);
  EXPECT_EQ(Message(*w), "Alright!");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_TRUE(chip->readLocked);
}

// --- what the windows share ---------------------------------------------------------------------

TEST_F(TwentyPinTest, WithoutTheProgrammingVoltageNoWindowChangesItsChip) {
  // One pattern serves both windows. Each block's window and chip are destroyed at the end of its
  // scope.
  Pattern(0x400);
  // Each window's Program with its VPP level taken down to the supply level.
  {
    auto w = std::make_unique<TP2051x>();
    auto chip = Put<sim::At89cx051>(0x400);
    Start(*w, "P2051 1");
    // VPP is lowered to the supply level after Start has set its own levels.
    Ep3->SetVpp(5000);
    w->WriteClick();
    // The model refuses every write without the programming voltage, so nothing is programmed and
    // the refusal count rises.
    EXPECT_EQ(chip->programmed, 0);
    EXPECT_GT(chip->refused, 0);
  }
  {
    vp->ClearSocket();
    auto w = std::make_unique<TSm894051x>();
    auto chip = Put<sim::SyncMos4051>(0x400);
    Start(*w, "SM894051 1");
    Ep3->SetVpp(5000);
    w->WriteClick();
    EXPECT_EQ(chip->programmed, 0);
    EXPECT_GT(chip->refused, 0);
  }
}

}  // namespace
