// TTp2804x and TTp2808x on the virtual programmer: the control-latch
// sequences of the entry, the erase and the program loop, the lock byte, the
// TP2808's bank bit, the ranges of the walks, the mends (the buffer keeps the
// image the user loaded, the TP2808 Verify reaches the last block, "vcc=" is
// required) and round trips of sdcc programs through Program, Run and Read.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>
#include <sstream>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "buffer/IntelHex.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/Tp2804.h"
#include "sim/SocketChips.h"
#include "sim/mcs51/ToproChip.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

namespace {

using test::Count;
using test::Find;
using test::Texts;

class ToproTest : public test::Mcs51WindowTest {
 protected:
  std::shared_ptr<sim::ToproChip> InsertTopro(int size, bool plcc44 = false) {
    auto chip = std::make_shared<sim::ToproChip>(size, plcc44);
    sim::Place(*vp, chip);
    return chip;
  }
  template <class W>
  std::unique_ptr<W> Open(const std::string& params, const std::string& title = "TOPRO: PT2804") {
    auto w = std::make_unique<W>();
    Start(*w, params, title);
    return w;
  }
  std::unique_ptr<TTopro51> OpenWindow(bool tp2808, const std::string& params,
                                       const std::string& title = "TOPRO: PT2804") {
    if (tp2808) return Open<TTp2808x>(params, title);
    return Open<TTp2804x>(params, title);
  }
  // The shipped entry of the row: "vcc=5000".
  std::unique_ptr<TTopro51> OpenRow(bool tp2808, int row) {
    return OpenWindow(tp2808, std::string(tp2808 ? "TP2808 " : "TP2804 ") + std::to_string(row) + " vcc=5000");
  }
  // The values written to the latch, in order.
  static std::vector<int> Latches(const Texts& all) {
    std::vector<int> out;
    for (const std::string& t : all)
      if (t.rfind("12 ", 0) == 0) out.push_back(std::stoi(t.substr(3), nullptr, 16));
    return out;
  }
  static std::vector<int> Head(const std::vector<int>& v, std::size_t n) {
    return std::vector<int>(v.begin(), v.begin() + static_cast<long>(std::min(n, v.size())));
  }
  static bool ChipHolds(const sim::ToproChip& chip, int from, int to) {
    for (int a = from; a <= to; ++a)
      if (chip.CellAt(a) != DataBuffer[a]) return false;
    return true;
  }
  static std::string Text(const TTopro51& w) { return w.Msg->text().toStdString(); }
};

TEST_F(ToproTest, RegisteredWithTheirRowsAndForms) {
  struct Case {
    const char* key;
    int rows;  // "Exit" and the devices
    const char* last;
    const char* caption;
    const char* item0;
    const char* item7;
    int chosen;
  } cases[] = {{"TP2804", 6, "5: PT2804", "TOPRO", "f000 to ffff", "fe00 to ffff", 7},
               {"TP2808", 7, "6: PT2808", "TOPRO2808", "1f000 to 1ffff", "1fe00 to 1ffff", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(FamilyWindowBuilt(c.key));
    auto* w = dynamic_cast<TTopro51*>(FamilyWindowFor(c.key));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DeviceRowCount(), c.rows);
    EXPECT_EQ(w->DeviceRowName(c.rows - 1), c.last);
    EXPECT_EQ(w->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(w->RadioGroup1->title().toStdString(), "ISP space");
    EXPECT_EQ(w->RadioGroup1->Item(0).toStdString(), c.item0);
    EXPECT_EQ(w->RadioGroup1->Item(7).toStdString(), c.item7);
    EXPECT_EQ(w->RadioGroup1->ItemIndex(), c.chosen);
    EXPECT_EQ(w->CheckBox5->text().toStdString(), "Lock");
    EXPECT_EQ(w->ControlLatch, 0);
  }
  DestroyFamilyWindows();
  TTp2808x w;
  ASSERT_NE(w.Label1, nullptr);
  EXPECT_EQ(w.Label1->text().toStdString(), "Power up boot：10000h");
}

// The entry: bit 0 as the last operation left it, then the fixed steps; the
// TP2808 with its own waits and bits 4 and 6 cleared together.
TEST_F(ToproTest, EntrySequences) {
  struct Case {
    bool tp2808;
    std::vector<int> first, again;
  } cases[] = {{false, {0xAE, 0xAE, 0xAF, 0xBF, 0xFF, 0xEF, 0xAF}, {0xAF, 0xAE, 0xAF, 0xBF, 0xFF, 0xEF, 0xAF}},
               {true, {0xAE, 0xAE, 0xAF, 0xBF, 0xFF, 0xAF}, {0xAF, 0xAE, 0xAF, 0xBF, 0xFF, 0xAF}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tp2808);
    auto w = OpenRow(c.tp2808, 5);
    const Texts first = Queued([&] { w->EnterProgramMode(); });
    EXPECT_EQ(Latches(first), c.first);
    EXPECT_EQ(Latches(Queued([&] { w->EnterProgramMode(); })), c.again);
    // VCC after the first value; the 50 us wait between AE and AF; the
    // TP2808's 50 us after its last value.
    EXPECT_GE(Find(first, {"12 ae", "0e 15 28 00", "1b", "08 28", "12 ae", "1d", "12 af", "12 bf"}), 0);
    if (c.tp2808) {
      vp->ClearTrace();
      w->EnterProgramMode();
      const Texts withWaits = vp->CommandTexts(true);
      EXPECT_GE(Find(withWaits, {"12 bf", "00", "00", "00", "12 ff", "00", "00", "00", "12 af", "1d"}), 0);
    }
  }
}

TEST_F(ToproTest, EraseSequenceErasesTheChip) {
  auto chip = InsertTopro(0x10000);
  chip->cells[0x1234] = 0x00;
  auto w = Open<TTp2804x>("TP2804 5 vcc=5000");
  w->EraseClick();
  const std::vector<int> sequence = {0x64, 0x65, 0x61, 0xE1, 0xE5, 0x65, 0x45, 0xC5, 0xE1, 0xC5};
  std::vector<int> want = {0x64};
  want.insert(want.end(), sequence.begin(), sequence.end());
  const Texts all = Trace();
  EXPECT_EQ(Latches(all), want);
  EXPECT_GE(Find(all, {"12 65", "10 ff", "11 ff", "21 ff", "12 61"}), 0);
  EXPECT_GE(Find(all, {"12 45", "1c", "1c", "12 c5"}), 0);
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x1234], 0xFF);
  EXPECT_EQ(Text(*w), "OK");
  EXPECT_EQ(vp->VccPin(), 0);
  // Bit 0 is high now: the next erase opens with 65.
  vp->ClearTrace();
  w->EraseClick();
  want[0] = 0x65;
  EXPECT_EQ(Latches(Trace()), want);

  // The hold of 45 cut short erases nothing.
  chip->cells[0x10] = 0x00;
  Ep3->SelectGndPin(20);
  Ep3->SelectVccPin(40);
  for (int v : {0x45, 0xC5, 0xE1, 0xC5}) Ep3->WritePort(2, v);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x10], 0x00);
}

TEST_F(ToproTest, ProgramLoopLatchValuesWithAndWithoutBit6) {
  struct Case {
    bool tp2808;
    int start;
    std::vector<int> entry, firstBlock, nextBlockStart;
  } cases[] = {
      // The TP2804 programs with bit 6 high everywhere.
      {false, 0xF000, {0xEF, 0xAF, 0xAE, 0xE1, 0xF1, 0xF5, 0x75, 0x55},
       {0x55, 0x55, 0x55, 0x57, 0x55}, {0xD5, 0xD1, 0xF1, 0xF5, 0x75, 0x55, 0x57, 0x55}},
      // The TP2808 below 10000h without it.
      {true, 0xF000, {0xEF, 0xAF, 0xAE, 0xA1, 0xB1, 0xB5, 0x35, 0x15},
       {0x15, 0x15, 0x15, 0x17, 0x15}, {0x95, 0x91, 0xB1, 0xB5, 0x35, 0x15, 0x17, 0x15}},
      {true, 0x1F000, {0xEF, 0xAF, 0xAE, 0xE1, 0xF1, 0xF5, 0x75, 0x55},
       {0x55, 0x55, 0x55, 0x57, 0x55}, {0xD5, 0xD1, 0xF1, 0xF5, 0x75, 0x55, 0x57, 0x55}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    vp->ClearSocket();
    InsertTopro(0x20000);
    auto w = OpenRow(c.tp2808, c.tp2808 ? 6 : 5);
    std::vector<std::uint8_t> image(0x20000, 0xFF);
    w->ProgramFrom(c.start, image);
    const std::vector<int> latches = Latches(Trace());
    ASSERT_GT(latches.size(), 200u);
    EXPECT_EQ(Head(latches, 8), c.entry);
    EXPECT_EQ(std::vector<int>(latches.begin() + 8, latches.begin() + 13), c.firstBlock);
    // 64 bytes of two values each, then the block's end and the next block.
    const auto next = latches.begin() + 11 + 128;
    EXPECT_EQ(std::vector<int>(next, next + 8), c.nextBlockStart);
  }
  // The TP2808 switches bit 6 on at 10000h, before the block's address.
  auto w = Open<TTp2808x>("TP2808 6 vcc=5000");
  std::vector<std::uint8_t> image(0x20000, 0xFF);
  const Texts all = Queued([&] { w->ProgramFrom(0xFFC0, image); });
  EXPECT_GE(Find(all, {"12 91", "12 b1", "12 f1", "10 00", "11 00", "12 f5", "12 75", "12 55"}), 0);
  // Nine command bytes a byte: the data, bit 1 up, a 30 us wait, bit 1 down, the next low address.
  EXPECT_GE(Find(vp->CommandTexts(true), {"21 ff", "12 17", "00", "12 15", "10 c1"}), 0);
}

// The lock byte is the item's index times 32, written to FFFFh (TP2804) or
// 1FF80h to 1FFFFh (TP2808) from a copy: the buffer keeps what was loaded.
TEST_F(ToproTest, LockWritesTheItemsByteAndLeavesTheBuffer) {
  struct Case {
    bool tp2808;
    int size;
    int item;
    std::uint8_t lock;
  } cases[] = {{false, 0x10000, 7, 0xE0}, {false, 0x10000, 0, 0x00}, {false, 0x1000, 3, 0x60},
               {true, 0x20000, 0, 0x00}, {true, 0x20000, 5, 0xA0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    vp->ClearSocket();
    auto chip = InsertTopro(c.size);
    auto w = OpenRow(c.tp2808, c.tp2808 ? 6 : c.size == 0x1000 ? 1 : 5);
    Pattern(0x20000);
    const std::vector<unsigned char> loaded(DataBuffer, DataBuffer + 0x20000);
    w->RadioGroup1->SetItemIndex(c.item);
    w->LockClick();
    EXPECT_EQ(Text(*w), "OK");
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), DataBuffer));
    const int first = c.tp2808 ? 0x1FF80 : 0xFFFF;
    const int top = c.tp2808 ? 0x1FFFF : 0xFFFF;
    for (int a = first; a <= top; ++a) ASSERT_EQ(chip->CellAt(a), c.lock) << a;
    // Lock reprograms the last 4 KB from the buffer with the lock byte in place.
    if (c.size >= 0x10000) {
      EXPECT_TRUE(ChipHolds(*chip, top - 0xFFF, first - 1));
    }
  }
}

// Write programs FFh at the lock location from its copy; Verify leaves the
// lock location out, so a buffer that holds other bytes there still passes.
TEST_F(ToproTest, WriteKeepsTheBufferAndVerifyLeavesTheLockAreaOut) {
  for (bool tp2808 : {false, true}) {
    SCOPED_TRACE(tp2808);
    vp->ClearSocket();
    auto chip = InsertTopro(tp2808 ? 0x20000 : 0x10000);
    auto w = OpenRow(tp2808, tp2808 ? 6 : 5);
    Pattern(0x20000);
    FileWin->SetLastAddress(tp2808 ? 0x1FFFF : 0xFFFF);
    const std::vector<unsigned char> loaded(DataBuffer, DataBuffer + 0x20000);
    w->WriteClick();
    EXPECT_EQ(Text(*w), "OK");
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), DataBuffer));
    const int top = tp2808 ? 0x1FFFF : 0xFFFF, first = tp2808 ? 0x1FF80 : 0xFFFF;
    EXPECT_TRUE(ChipHolds(*chip, 0, first - 1));
    EXPECT_EQ(chip->CellAt(top), 0xFF);
    ASSERT_NE(DataBuffer[top], 0xFF);
    w->VerifyClick();
    EXPECT_EQ(Text(*w), "OK");
    EXPECT_EQ(OpAbort, 0);
    // A difference right below the lock area fails.
    chip->cells[static_cast<std::size_t>(first - 1)] ^= 0x10;
    w->VerifyClick();
    EXPECT_EQ(OpAbort, 1);
    char want[64];
    std::snprintf(want, sizeof want, "%04x:error! (buffer=%02x,chip=%02x)", first - 1, DataBuffer[first - 1],
                  DataBuffer[first - 1] ^ 0x10);
    EXPECT_EQ(Text(*w), want);
  }
}

// The TP2808 Verify reaches the last block of a small part too, with no stop
// at the buffer window's end; the TP2804 stops there.
TEST_F(ToproTest, VerifyRanges) {
  struct Case {
    bool tp2808;
    int bufferEnd;
    int differenceAt;
    bool found;
  } cases[] = {{true, 0x0FFF, 0x0F80, true}, {true, 0x00FF, 0x0F80, true}, {false, 0x0FFF, 0x0F80, true},
               {false, 0x00FF, 0x0F80, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tp2808);
    vp->ClearSocket();
    auto chip = InsertTopro(0x1000);
    auto w = OpenRow(c.tp2808, 1);
    std::fill(DataBuffer, DataBuffer + 0x1000, 0xFF);
    FileWin->SetLastAddress(c.bufferEnd);
    chip->cells[static_cast<std::size_t>(c.differenceAt)] = 0x00;
    w->VerifyClick();
    EXPECT_EQ(OpAbort, c.found ? 1 : 0) << Text(*w);
  }
}

// Reads, blank checks and verifies of the TP2808 switch bit 6 on at 10000h
// and keep it on; the 4 KB row reads 0 to FFFh while Program runs to the top.
TEST_F(ToproTest, WalkRangesAndTheBankBit) {
  auto chip = InsertTopro(0x20000);
  for (int a = 0; a < 0x20000; ++a) chip->cells[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a * 3 + (a >> 16));
  auto w = Open<TTp2808x>("TP2808 6 vcc=5000", "TOPRO: PT2808");
  std::fill(DataBuffer, DataBuffer + 0x20000, 0);
  FileWin->SetLastAddress(0xFF);
  w->ReadRom();
  EXPECT_EQ(Text(*w), "OK");
  EXPECT_TRUE(ChipHolds(*chip, 0, 0x1FFFF));
  const Texts all = Trace();
  EXPECT_EQ(Count(all, "20"), 512);
  EXPECT_GE(Find(all, {"10 00", "11 00", "12 ef", "20"}), 0);
  EXPECT_EQ(Count(all, "12 ef"), 1);  // the bank, once
  vp->ClearTrace();
  w->VerifyClick();
  EXPECT_EQ(Text(*w), "OK");
  EXPECT_EQ(Count(Trace(), "20"), 512);

  // Blank stops at the buffer window's end.
  FileWin->SetLastAddress(0x100FF);
  std::fill(chip->cells.begin(), chip->cells.begin() + 0x10100, 0xFF);
  chip->cells[0x100A0] = 0x12;
  w->BlankClick();
  EXPECT_EQ(Text(*w), "Not blank chip!");
  EXPECT_EQ(w->Edit6->text().toStdString(), "100a0");

  // A 4 KB part: Read covers 0 to FFFh, Program the whole 64 KB space in 64-byte writes.
  vp->ClearSocket();
  auto small = InsertTopro(0x1000);
  auto x = Open<TTp2804x>("TP2804 1 vcc=5000", "TOPRO: TP51");
  x->ReadRom();
  EXPECT_EQ(Count(Trace(), "20"), 16);
  struct Case {
    TTopro51* window;
    int blocks;
  } cases[] = {{x.get(), 1024}, {w.get(), 2048}};
  for (const Case& c : cases) {
    Start(*c.window, c.window == x.get() ? "TP2804 1 vcc=5000" : "TP2808 1 vcc=5000", "TOPRO: TP51");
    const int before = vp->writes;
    c.window->WriteClick();
    const int writes = vp->writes - before;
    EXPECT_GE(writes, c.blocks);
    EXPECT_LE(writes, c.blocks + 16);
  }
  EXPECT_GT(small->programmed, 0x1000);
}

TEST_F(ToproTest, EntryWithoutVccIsRefusedAtStart) {
  auto chip = InsertTopro(0x10000);
  TTp2804x w;
  Start(w, "TP2804 5", "TOPRO: PT2804");
  EXPECT_EQ(w.CurrentRow(), -1);
  EXPECT_NE(Text(w).find("vcc="), std::string::npos) << Text(w);
  Pattern(0x100);
  w.WriteClick();
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(chip->programmed, 0);
  Start(w, "TP2804 5 vcc=5000", "TOPRO: PT2804");
  EXPECT_EQ(w.CurrentRow(), 5);
  EXPECT_EQ(vp->VccMv(), 5000);
}

TEST_F(ToproTest, ProgramAndLockWithoutTheBufferWindowRefuse) {
  auto chip = InsertTopro(0x10000);
  auto w = Open<TTp2804x>("TP2804 5 vcc=5000");
  CloseBufferWindows();
  dialogs.Clear();
  w->WriteClick();
  w->LockClick();
  EXPECT_EQ(dialogs.Texts(), (Texts{"必须打开文件才能执行写操作！", "必须打开文件才能执行写操作！"}));
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_EQ(OpAbort, 1);
}

// sdcc's program at 0 on a PT2804 and moved to the PT2808's upper bank,
// through Run (erase, blank, program, verify, lock) with auto-run, then Read.
TEST_F(ToproTest, RunRoundTripsSdccPrograms) {
  new TMainForm;
  struct Case {
    const char* params;
    const char* title;
    int size;
    const char* file;
    int fileAt;
    bool tp2808;
  } cases[] = {{"TP2804 5 vcc=5000", "TOPRO: PT2804", 0x10000, "tp2804_walk.hex", 0x0000, false},
               {"TP2808 6 vcc=5000", "TOPRO: PT2808", 0x20000, "tp2808_walk_10000.hex", 0x10000, true},
               {"TP2804 5 vcc=5000", "TOPRO: PT2804*P44", 0x10000, "tp2804_walk.hex", 0x0000, false}};
  int counted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    vp->ClearSocket();
    auto chip = InsertTopro(c.size, std::string(c.title).find("*P44") != std::string::npos);
    chip->cells[0x20] = 0x00;  // old contents: Run erases them first
    auto w = OpenWindow(c.tp2808, c.params, c.title);
    std::fill(DataBuffer, DataBuffer + c.size, 0xFF);
    LoadFixture(c.file);
    ASSERT_EQ(DataBuffer[c.fileAt], 0x02);  // the reset vector's LJMP
    const std::vector<unsigned char> loaded(DataBuffer, DataBuffer + c.size);
    // Two chips, one after the other; the wait after the second says stop.
    settings.autoRun = true;
    settings.answers = {1, 1};
    settings.waits = 0;
    vp->keepCommands = false;
    w->Button1Click();
    settings.autoRun = false;
    EXPECT_EQ(Text(*w), "Complete");
    counted += 2;
    EXPECT_EQ(MainForm->Edit1->text(), QString::number(counted));
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), DataBuffer));
    const int first = c.tp2808 ? 0x1FF80 : 0xFFFF;
    EXPECT_TRUE(ChipHolds(*chip, 0, first - 1));
    EXPECT_EQ(chip->CellAt(c.size - 1), w->LockByte());
    std::fill(DataBuffer, DataBuffer + c.size, 0);
    w->ReadRom();
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.begin() + first, DataBuffer));
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

// The chip as the model takes the windows' protocol: a pulse outside a
// program frame writes nothing, and without VCC it reads the no-power pattern.
TEST_F(ToproTest, ModelWritesOnlyInsideAFrameAndReadsOnlyPowered) {
  auto chip = InsertTopro(0x10000);
  auto w = Open<TTp2804x>("TP2804 5 vcc=5000");
  Ep3->SelectVccPin(40);
  w->SetAddress(0x40);
  UsbPut2(Mcs51Bits::DataOut, 0x12);
  for (int v : {0x75, 0x77, 0x75}) {  // bit 5 high: no frame
    Ep3->WritePort(2, v);
    Ep3->Pause30us();
  }
  UsbFlush();
  EXPECT_EQ(chip->cells[0x40], 0xFF);
  EXPECT_EQ(chip->strayPulses, 1);
  Ep3->SelectVccPin(0);
  w->SetAddress(0);
  UsbFlush();
  unsigned char block[256];
  ASSERT_TRUE(UsbTryRead256(block));
  EXPECT_EQ(block[0], sim::ToproChip::NoPowerByte);
}

}  // namespace
