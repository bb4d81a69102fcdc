// The 29F byte-program windows other than the AMD one (TP29fxxx, TMx29fxxx1,
// TAt49fx, Tsst29xf1, Tv29c51004x): their byte steps and erases as streams,
// round trips through their handlers, the AT49F parameters, the boot-block
// rows and the rows they refuse.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>
#include <memory>
#include <random>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"
#include "families/memory/parallel/jedec/At49f.h"
#include "families/memory/parallel/JedecCommands.h"
#include "families/memory/parallel/jedec/Mx29fxxx.h"
#include "families/memory/parallel/jedec/P29f.h"
#include "families/memory/parallel/jedec/Sst29xf.h"
#include "families/memory/parallel/jedec/V29c51004.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/LinkGlobals.h"

namespace {

using test::Find;
using test::Texts;

std::string Text(const jedec::Cycle& c) { return sim::Hex(&c.command, 1) + " " + sim::Hex(&c.data, 1); }

template <std::size_t N>
Texts TextsOf(const std::array<jedec::Cycle, N>& cycles) {
  Texts t;
  for (const auto& c : cycles) t.push_back(Text(c));
  return t;
}

class JedecWindowTest : public test::ParallelWindowTest {
 protected:
  void TearDown() override {
    DestroyFamilyWindows();
    ParallelWindowTest::TearDown();
  }
  TParallelMemoryFrame& Open(const std::string& params) { return OpenByKey(params); }
};

// --- the byte step ------------------------------------------------------------------------

struct ByteStepCase {
  const char* entry;
  const char* afterStrobe;  // the command right after the strobe, "" when it is a filler or the next block's
};

class ByteStepTest : public JedecWindowTest, public ::testing::WithParamInterface<ByteStepCase> {};

// The program cycles, the address of a 512 KB row (0x10), the data, the strobe
// and the family's wait.
TEST_P(ByteStepTest, ProgramCyclesAddressDataStrobeWait) {
  auto& w = Open(GetParam().entry);
  InsertFlash(w);
  DataBuffer[0x10] = 0x5A;
  w.BufferStart = 0x10;
  w.DeviceStart = 0x10;
  w.DataLength = 0;
  w.WriteClick();
  Texts step = TextsOf(jedec::ProgramCycles);
  for (const char* t : {"11 08", "09 1f", "09 1e", "09 1b", "09 1d", "09 08", "09 20", "09 21", "09 07", "09 06",
                        "09 22", "09 05", "08 23", "12 5a", "2b"})
    step.push_back(t);
  const Texts all = Trace();
  const long at = Find(all, step);
  ASSERT_GE(at, 0) << GetParam().entry;
  EXPECT_EQ(std::count(all.begin(), all.end(), "2b"), 1);
  if (*GetParam().afterStrobe) {
    EXPECT_EQ(all[static_cast<std::size_t>(at) + step.size()], GetParam().afterStrobe);
  }
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
}

INSTANTIATE_TEST_SUITE_P(Windows, ByteStepTest,
                         ::testing::Values(ByteStepCase{"P29F 5", ""}, ByteStepCase{"MX29F 3", ""},
                                           ByteStepCase{"AT49F 3", "19"}, ByteStepCase{"SST29XF 5", ""},
                                           ByteStepCase{"V29C51004 5", ""}));

// Three fillers follow the strobe in TP29fxxx and Tsst29xf1, none in the others.
TEST_F(JedecWindowTest, FillersAfterTheStrobeWhereTheFamilyWaits) {
  for (const auto& [entry, fillers] : {std::pair{"P29F 5", true}, {"SST29XF 5", true}, {"MX29F 3", false}}) {
    auto& w = Open(entry);
    InsertFlash(w);
    DataBuffer[0] = 0x5A;
    w.BufferStart = w.DeviceStart = 0;
    w.DataLength = 0;
    vp->transfers.clear();
    w.WriteClick();
    bool found = false;
    for (const auto& t : vp->transfers)
      if (sim::Hex(t.data.data(), t.data.size()).find("125a2b000000") != std::string::npos) found = true;
    EXPECT_EQ(found, fillers) << entry;
    vp->ClearSocket();
  }
}

// MX29F and SST29XF read back every 1 KB-aligned block; a block that starts
// elsewhere is not read back.
TEST_F(JedecWindowTest, ReadBackOnlyFromAlignedBlocks) {
  auto& w = Open("MX29F 1");
  auto chip = InsertFlash(w);
  w.DeviceStart = 0;
  w.DataLength = 0x7FF;
  w.WriteClick();
  EXPECT_EQ(chip->blockReads, (std::vector<int>{0, 0x400}));
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  chip->blockReads.clear();
  w.DeviceStart = 0x100;
  w.WriteClick();
  EXPECT_TRUE(chip->blockReads.empty());
}

TEST_F(JedecWindowTest, ReadBackMismatchStopsProgram) {
  auto& w = Open("SST29XF 3");
  auto chip = InsertFlash(w);
  chip->cells[0x5] = 0x00;  // a bit that programming cannot set again
  DataBuffer[0x5] = 0xFF;
  w.DeviceStart = 0;
  w.DataLength = 0xBFF;
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "Error!!!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->blockReads, std::vector<int>{0});  // the second block was not programmed
  EXPECT_EQ(vp->VccPin(), 0);
}

// --- chip erase -----------------------------------------------------------------------------

struct EraseCase {
  const char* entry;
  int pauses100ms;  // 0x1C sent by the erase
  int vppPin;       // VPP pin during the cycles
};

class EraseTest : public JedecWindowTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EraseTest, CyclesThenTheFamilysWait) {
  auto& w = Open(GetParam().entry);
  auto chip = InsertFlash(w);
  chip->cells[0x123] = 0x00;
  int vppAtCycles = -1;
  w.EraseClick();
  const Texts all = Trace();
  const long at = Find(all, TextsOf(jedec::ChipEraseCycles));
  ASSERT_GE(at, 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), "1c"), GetParam().pauses100ms);
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x123], 0xFF);
  // The VPP pin last selected before the cycles.
  for (long i = at; i >= 0 && vppAtCycles < 0; --i) {
    const std::string& t = all[static_cast<std::size_t>(i)];
    if (t.rfind("0e 14 ", 0) == 0) vppAtCycles = std::stoi(t.substr(6, 2), nullptr, 16);
  }
  EXPECT_EQ(vppAtCycles, GetParam().vppPin);
  EXPECT_EQ(w.Message->text().toStdString(), "OK");
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, EraseTest,
                         ::testing::Values(EraseCase{"P29F 5", 20, 0}, EraseCase{"P29F 8", 20, 5},
                                           EraseCase{"P29F 5 tmp=5", 20, 5}, EraseCase{"MX29F 3", 21, 0},
                                           EraseCase{"MX29F 6", 21, 5}, EraseCase{"AT49F 3", 100, 0},
                                           EraseCase{"AT49F 3 era=3 tmp=5", 30, 5}, EraseCase{"SST29XF 5", 21, 0},
                                           EraseCase{"V29C51004 5", 21, 0}));

// --- AT49F parameters -------------------------------------------------------------------------

TEST_F(JedecWindowTest, At49fParameters) {
  struct Case {
    const char* entry;
    bool accepted;
    int vcc;
    int resetVppPin;
    int eraseSeconds;
  };
  for (const Case& c : {Case{"AT49F 1", true, 5000, 0, 10}, Case{"AT49F 1 vcc=1500", true, 5000, 0, 10},
                        Case{"AT49F 1 vcc=3300", true, 3300, 0, 10}, Case{"AT49F 1 tmp=5 era=3", true, 5000, 5, 3},
                        Case{"AT49F 1 era=-4", true, 5000, 0, 10}, Case{"AT49F 1 vcc=9000", false, 0, 0, 0},
                        Case{"AT49F 1 tmp=7", false, 0, 0, 0}, Case{"AT49F 1 era=600", false, 0, 0, 0}}) {
    auto& w = dynamic_cast<TAt49fx&>(Open(c.entry));
    EXPECT_EQ(w.CurrentRow() >= 0, c.accepted) << c.entry << ": " << w.Message->text().toStdString();
    if (!c.accepted) {
      const std::string key = std::string(c.entry).substr(std::string(c.entry).rfind(' ') + 1, 4);
      EXPECT_NE(w.Message->text().toStdString().find(key), std::string::npos) << c.entry;
      continue;
    }
    EXPECT_EQ(vp->VccMv(), c.vcc) << c.entry;
    EXPECT_EQ(vp->VppMv(), 12000) << c.entry;
    EXPECT_EQ(w.ResetVppPin, c.resetVppPin) << c.entry;
    EXPECT_EQ(w.EraseSeconds, c.eraseSeconds) << c.entry;
  }
}

TEST_F(JedecWindowTest, At49fIdShowsThreeReplyBytes) {
  new TMainForm;
  TTypeDlg dlg(nullptr, TMainMirror{});
  auto& w = dynamic_cast<TAt49fx&>(Open("AT49F 3"));
  InsertFlash(w);
  w.MFGClick();
  EXPECT_EQ(w.Edit4->text(), QString::asprintf("%02x,%02x,%02x", UsbReply[0], UsbReply[1], UsbReply[2]));
  EXPECT_NE(w.Edit4->text(), dlg.Edit1->text());  // not the dialog's two-byte text
}

// --- boot-block parts ---------------------------------------------------------------------------

// The 29F002T's boot sector takes a byte only with 12 V on device pin 1, which
// TP29fxxx routes when the entry says "tmp=5".
TEST_F(JedecWindowTest, BootSectorProgramsOnlyWithTheUnprotectVoltage) {
  for (const auto& [entry, programmed] : {std::pair{"P29F 8", false}, {"P29F 8 tmp=5", true}}) {
    auto& w = Open(entry);
    auto chip = sim::MakeBootBlockFlash(test::PinMapOf(w, 30), 0x40000, true);
    vp->ClearSocket();
    vp->Insert(chip);
    DataBuffer[0x3FF00] = 0x12;
    w.BufferStart = w.DeviceStart = 0x3FF00;
    w.DataLength = 0;
    w.WriteClick();
    EXPECT_EQ(chip->cells[0x3FF00], programmed ? 0x12 : 0xFF) << entry;
    EXPECT_EQ(chip->refusedWrites, programmed ? 0 : 1) << entry;
    w.VerifyClick();
    EXPECT_EQ(OpAbort, programmed ? 0 : 1) << entry;
  }
}

// --- rows refused at start ------------------------------------------------------------------------

// The 1 MB rows would need address line A19, which no pin drives: their upper
// half would program the lower.
TEST_F(JedecWindowTest, OneMegabyteRowsAreRefused) {
  for (const char* entry : {"P29F 12", "P29F 13", "MX29F 10", "MX29F 11"}) {
    auto& w = Open(entry);
    EXPECT_EQ(w.CurrentRow(), -1) << entry;
    EXPECT_NE(w.Message->text().toStdString().find("A18 only"), std::string::npos) << w.Message->text().toStdString();
    vp->ClearTrace();
    w.WriteClick();
    EXPECT_TRUE(Trace().empty()) << entry;
  }
  EXPECT_GE(Open("P29F 11").CurrentRow(), 0);
}

// --- protect ----------------------------------------------------------------------------------------

// The V29C51004 Protect checks the current once 12 V is on A9 and OE#.
TEST_F(JedecWindowTest, V29cProtectChecksTheCurrentAfterRoutingVpp) {
  auto& w = dynamic_cast<Tv29c51004x&>(Open("V29C51004 5"));
  InsertFlash(w);
  w.ProtectClick();
  const Texts good = Trace();
  EXPECT_EQ(w.Message->text().toStdString(), "End");
  const long route = Find(good, {"0e 14 1c 00"});
  ASSERT_GE(route, 0);
  vp->ClearTrace();
  vp->faults.overCurrent = true;
  w.ProtectClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(w.Message->text().toStdString(), "End");
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppMv(), 0);
  // Nothing after the check: WE# and CE# are not raised on a chip at fault.
  const Texts bad = Trace();
  EXPECT_EQ(Find(bad, {"08 1c", "08 23"}), -1);
}

TEST_F(JedecWindowTest, V29cRunProtectsOnlyAfterACleanPass) {
  new TMainForm;
  auto& w = dynamic_cast<Tv29c51004x&>(Open("V29C51004 1"));
  auto chip = InsertFlash(w);
  w.CheckBox6->setChecked(true);
  w.DataLength = 0x3FF;
  w.Button1Click();
  EXPECT_EQ(OpAbort, 0);
  EXPECT_GE(Find(Trace(), {"0e 14 1c 00"}), 0);  // Protect ran
  vp->ClearTrace();
  chip->cells[0] = 0x00;
  w.CheckBox1->setChecked(false);  // no erase: the verify fails
  w.CheckBox2->setChecked(false);
  DataBuffer[0] = 0xFF;
  w.Button1Click();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Find(Trace(), {"0e 14 1c 00"}), -1);
}

// --- round trips ------------------------------------------------------------------------------------

class JedecRoundTripTest : public JedecWindowTest, public ::testing::WithParamInterface<const char*> {};

// Run (Erase, Blank, Program, Verify) on a used chip, then Read into a cleared buffer.
TEST_P(JedecRoundTripTest, RunThenReadGivesTheImageBack) {
  new TMainForm;
  settings.detectPins = true;
  auto& w = Open(GetParam());
  vp->keepCommands = false;
  auto chip = InsertFlash(w);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  const int size = w.Record().LastAddress + 1;
  std::mt19937 random(static_cast<unsigned>(size));
  std::vector<unsigned char> image(static_cast<std::size_t>(size));
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  w.Button1Click();
  EXPECT_EQ(OpAbort, 0) << w.Message->text().toStdString();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  std::memset(DataBuffer, 0xFF, static_cast<std::size_t>(size));
  w.ReadClick();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
  w.VerifyClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK");
}

INSTANTIATE_TEST_SUITE_P(Windows, JedecRoundTripTest,
                         ::testing::Values("P29F 1", "MX29F 1", "AT49F 1 era=1", "SST29XF 1", "V29C51004 1"));

}  // namespace
