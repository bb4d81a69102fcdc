// The 28F flash windows (TPi28fxxx, TSst28vf040, TPi28f001x): the program
// byte and the erase pass as streams, the block walk of the boot-block parts,
// round trips on a chip wired as the window's row drives it, and the faults
// the windows now report (an erase that never took, a block that reports an
// error or never gets ready, sector erase of the chosen span, rows without
// the pins they need).
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <memory>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "families/memory/parallel/pi28f/Pi28f.h"
#include "families/memory/parallel/pi28f/Pi28f001.h"
#include "families/memory/parallel/pi28f/Sst28vf040a.h"
#include "link/LinkGlobals.h"
#include "sim/memory/Parallel28.h"

namespace {

using test::Byte;
using test::Count;
using test::Find;
using test::Texts;

class Flash28Test : public test::ParallelWindowTest {
 protected:
  void TearDown() override {
    DestroyFamilyWindows();
    ParallelWindowTest::TearDown();
  }
  template <class W>
  W& Open(const std::string& params) {
    return OpenByKey<W>(params);
  }
  // A 28F chip wired from the window's map and the chosen row.
  std::shared_ptr<sim::Flash28F> Insert(const TPi28fxxx& w, sim::Flash28F::Kind kind) {
    auto chip = std::make_shared<sim::Flash28F>(test::PinMapOf(w, 0), w.Record().LastAddress + 1, kind);
    chip->vppPin = w.Chosen().VppPin;
    chip->bootPin = w.Chosen().BootPin;
    if (w.Chosen().BootStart >= 0) {
      chip->bootFirst = w.Chosen().BootStart;
      chip->bootLast = w.Chosen().BootEnd;
    }
    int a = 0;
    for (const auto& [kb, count] : w.Chosen().BlockList)
      for (int k = 0; k < count; ++k, a += kb * 1024) chip->blocks.emplace_back(a, a + kb * 1024 - 1);
    vp->Insert(chip);
    PlaceLegs(32);
    return chip;
  }
  static void Fill(int from, int count, int seed) {
    for (int i = 0; i < count; ++i) DataBuffer[from + i] = static_cast<unsigned char>((i * 11 + seed) ^ (i >> 9));
  }
};

// --- TPi28fxxx ---------------------------------------------------------------------------------

// A byte: 0x40 and the byte, each strobed on WE#, then the address step; the
// block starts with CE# low, OE# high and VPP on pin 5.
TEST_F(Flash28Test, Pi28fProgramByteStream) {
  auto& w = Open<TPi28fxxx>("PI28F 4");
  auto chip = Insert(w, sim::Flash28F::Kind::Bulk12V);
  Fill(0, 4, 1);
  w.DataLength = 3;
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  Texts block = {"09 1a", "08 1c"};
  const Texts all = Trace();
  const long at = Find(all, block);
  ASSERT_GE(at, 0);
  Texts bytes;
  for (int k = 0; k < 4; ++k)
    for (const std::string& t : {std::string("12 40"), std::string("2b"), "12 " + Byte(DataBuffer[k]),
                                 std::string("2b"), std::string("28")})
      bytes.push_back(t);
  EXPECT_GE(Find(all, bytes, at), 0);
  EXPECT_EQ(chip->programmed, 4);
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 4, chip->cells.begin()));
}

// One erase pass: 0x20 0x20 strobed, 100 ms, an erase-verify cycle (0xA0 by
// WE# on its pin), then the read bus; from pass 20 on, the byte at 0 is read.
TEST_F(Flash28Test, Pi28fErasePassStreamAndTheFirstLook) {
  auto& w = Open<TPi28fxxx>("PI28F 4");
  auto chip = Insert(w, sim::Flash28F::Kind::Bulk12V);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w.EraseClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK");
  const Texts all = Trace();
  const Texts pass = {"08 1c", "09 1a", "12 20", "2b", "12 20", "2b", "1c", "12 a0", "08 1c", "09 1a", "09 23", "08 23",
                      "08 1a", "09 1c"};
  const long first = Find(all, pass);
  ASSERT_GE(first, 0);
  // The chip erased at the first pulse, but the window looks only from pass 20 on.
  EXPECT_EQ(Count(all, "03"), 1);
  EXPECT_EQ(Count(all, "12 a0"), 21);
  EXPECT_EQ(chip->erasePulses, 21);
  EXPECT_EQ(chip->cells[0x1FFFF], 0xFF);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

// An erase that never takes runs 101 passes, shows "Bad!!!" and stops Run
// before Blank and Program.
TEST_F(Flash28Test, Pi28fEraseThatNeverTakesStopsRun) {
  new TMainForm;
  auto& w = Open<TPi28fxxx>("PI28F 4");
  vp->keepCommands = false;
  auto chip = Insert(w, sim::Flash28F::Kind::Bulk12V);
  chip->erasePulseUs = 1000000;  // longer than the window's pulse
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w.Button1Click();
  EXPECT_EQ(w.Message->text().toStdString(), "Bad!!!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->shortPulses, 101);
  EXPECT_EQ(chip->programmed, 0);
}

// Row 4 (28F010): Run (Erase, Blank, Program, Verify), then Read.
TEST_F(Flash28Test, Pi28fRunRoundTrip) {
  new TMainForm;
  auto& w = Open<TPi28fxxx>("PI28F 4");
  vp->keepCommands = false;
  auto chip = Insert(w, sim::Flash28F::Kind::Bulk12V);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x5A);
  Fill(0, 0x20000, 3);
  w.Button1Click();
  EXPECT_EQ(w.Message->text().toStdString(), "Achieved!");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(chip->blockReads.size(), 128u + 128u + 128u);  // Blank, the read-backs, Verify
  std::fill(DataBuffer, DataBuffer + 0x20000, 0);
  w.ReadClick();
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x20000, chip->cells.begin()));
  // Without VPP the chip is a ROM: Program's read-back finds it.
  Fill(0, 0x400, 9);
  chip->vppPin = 6;
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "Error!!!");
  EXPECT_EQ(OpAbort, 1);
}

// From 0x100 the blocks start at 0x100, 0x500, ...: none is read back.
TEST_F(Flash28Test, Pi28fReadsBackOnlyBlocksOnAKilobyte) {
  auto& w = Open<TPi28fxxx>("PI28F 4");
  vp->keepCommands = false;
  auto chip = Insert(w, sim::Flash28F::Kind::Bulk12V);
  w.DeviceStart = w.BufferStart = 0x100;
  w.DataLength = 0xFFF;
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  EXPECT_TRUE(chip->blockReads.empty());
}

// The 1 MB rows need A19, which the 32-pin map does not drive.
TEST_F(Flash28Test, Pi28fRefusesTheOneMegabyteRows) {
  auto* w = dynamic_cast<TPi28fxxx*>(FamilyWindowFor("PI28F"));
  ASSERT_NE(w, nullptr);
  for (const char* entry : {"PI28F 13", "PI28F 14", "PI28F 15"}) {
    Choose(entry);
    w->StartSession();
    EXPECT_EQ(w->CurrentRow(), -1) << entry;
    EXPECT_NE(w->Message->text().indexOf("Not supported"), -1) << entry;
  }
  Choose("PI28F 12");
  w->StartSession();
  EXPECT_EQ(w->CurrentRow(), 12);
}

// --- TSst28vf040 -------------------------------------------------------------------------------

// Sector erase takes the sectors that hold [DeviceStart, DeviceStart +
// DataLength], not those from 0.
TEST_F(Flash28Test, SstSectorEraseCoversTheChosenSpan) {
  auto& w = Open<TSst28vf040>("SST28VF040 6");
  auto chip = Insert(w, sim::Flash28F::Kind::Sst);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w.SectorMode->setChecked(true);
  w.DeviceStart = 0x1080;
  w.DataLength = 0x1FF;
  w.EraseClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK");
  EXPECT_EQ(chip->erasedSectors, (std::vector<int>{0x1000, 0x1100, 0x1200}));
  EXPECT_EQ(chip->cells[0x0FFF], 0x00);
  EXPECT_EQ(chip->cells[0x1000], 0xFF);
  EXPECT_EQ(chip->cells[0x12FF], 0xFF);
  EXPECT_EQ(chip->cells[0x1300], 0x00);
  // Each sector: 0x20 and 0xD0 strobed at its address, then 5 ms.
  const Texts all = Trace();
  EXPECT_GE(Find(all, {"09 1a", "12 20", "2b", "08 1a", "09 1a", "12 d0", "2b", "08 1a", "1a", "1a", "1a", "1a", "1a"}),
            0);
}

// The chip comes protected: the seven unprotect reads go first, then chip
// erase, Program, Verify and Read round-trip.
TEST_F(Flash28Test, SstRoundTripThroughTheUnprotectReads) {
  auto& w = Open<TSst28vf040>("SST28VF040 6");
  vp->keepCommands = false;
  auto chip = Insert(w, sim::Flash28F::Kind::Sst);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x33);
  Fill(0, 0x80000, 5);
  w.Button1Click();
  EXPECT_EQ(w.Message->text().toStdString(), "Achieved!");
  EXPECT_FALSE(chip->sdp);
  EXPECT_EQ(chip->erasePulses, 1);
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x80000, chip->cells.begin()));
  std::fill(DataBuffer, DataBuffer + 0x80000, 0);
  w.ReadClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x80000, chip->cells.begin()));
}

// --- TPi28f001x --------------------------------------------------------------------------------

// Row 3 (28F002BC-T): five blocks, each 0x20 0xD0 at its first address, the
// status polled until it reads ready; no boot pin.
TEST_F(Flash28Test, Pi28f001BlockWalkOverTheBlockList) {
  auto& w = Open<TPi28f001x>("PI28F001 3");
  auto chip = Insert(w, sim::Flash28F::Kind::BootBlock);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w.EraseClick();
  EXPECT_EQ(w.Message->text(), QString::fromUtf8("终止"));
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(chip->erasedSectors, (std::vector<int>{0, 0x20000, 0x38000, 0x3A000, 0x3C000}));
  EXPECT_TRUE(std::all_of(chip->cells.begin(), chip->cells.end(), [](std::uint8_t b) { return b == 0xFF; }));
  const Texts all = Trace();
  // The commands of a block: address, the byte, OE# high, CE# low, WE# low, 100 us, WE# high, OE# low.
  EXPECT_GE(Find(all, {"12 20", "08 1c", "09 1a", "09 23", "19", "08 23", "09 1c"}), 0);
  EXPECT_GE(Find(all, {"12 d0", "08 1c", "09 1a", "09 23", "19", "08 23", "09 1c"}), 0);
  // The erase takes 300 ms: the first polls read busy.
  EXPECT_GT(Count(all, "03"), 5);
  EXPECT_EQ(vp->VppPin(), 0);
}

// A block that reports an error fails the erase: the message names it and Run
// does not go on (row 1 on this programmer: the boot block's second VPP pin
// is not kept, so the boot block refuses).
TEST_F(Flash28Test, Pi28f001BlockErrorFailsTheErase) {
  auto& w = Open<TPi28f001x>("PI28F001 1");
  auto chip = Insert(w, sim::Flash28F::Kind::BootBlock);
  w.EraseClick();
  EXPECT_EQ(chip->erasedSectors, (std::vector<int>{0, 0x1C000, 0x1D000}));
  EXPECT_TRUE(w.Message->text().startsWith("01e000:Erase error! (status="));
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(Flash28Test, Pi28f001BlockThatNeverGetsReadyTimesOut) {
  auto& w = Open<TPi28f001x>("PI28F001 4");
  auto chip = Insert(w, sim::Flash28F::Kind::BootBlock);
  chip->blockEraseUs = 60000000;
  w.EraseClick();
  EXPECT_EQ(w.Message->text().toStdString(), "000000:Erase time out!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Count(Trace(), "03"), TPi28f001x::StatusPolls);
}

// Row 4 (28F002BC-B): Erase, Blank, Program, Verify, Read.
TEST_F(Flash28Test, Pi28f001RoundTrip) {
  new TMainForm;
  auto& w = Open<TPi28f001x>("PI28F001 4");
  vp->keepCommands = false;
  auto chip = Insert(w, sim::Flash28F::Kind::BootBlock);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x42);
  Fill(0, 0x40000, 7);
  w.Button1Click();
  EXPECT_EQ(w.Message->text().toStdString(), "All right");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x40000, chip->cells.begin()));
  std::fill(DataBuffer, DataBuffer + 0x40000, 0);
  w.ReadClick();
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x40000, chip->cells.begin()));
}

// On a programmer that keeps two VPP pins (5100 up; the window's bitstream is loaded already), the boot block of row 2
// is erased and programmed with VPP on OE# as well; Program switches it there
// for the boot block's first block and back for the next.
TEST_F(Flash28Test, Pi28f001BootBlockWithTheSecondVppPin) {
  auto& w = Open<TPi28f001x>("PI28F001 2");
  Ep3->ProgrammerModel = 5400;
  vp->keepCommands = false;
  auto chip = Insert(w, sim::Flash28F::Kind::BootBlock);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w.EraseClick();
  EXPECT_EQ(w.Message->text(), QString::fromUtf8("终止"));
  EXPECT_EQ(chip->erasedSectors, (std::vector<int>{0, 0x2000, 0x3000, 0x4000}));
  Fill(0, 0x20000, 2);
  vp->keepCommands = true;
  vp->ClearTrace();
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  EXPECT_EQ(chip->refused, 0);
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x20000, chip->cells.begin()));
  const Texts all = Trace();
  const long boot = Find(all, {"0e 14 1c 00", "1b"});
  ASSERT_GE(boot, 0);
  EXPECT_GE(Find(all, {"0e 14 00 00", "0e 14 05 00"}, boot), 0);
}

}  // namespace
