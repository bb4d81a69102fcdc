// The parallel-memory frame: address driving, block coverage, verify and
// program bounds, shown on the small test window with the frame's own texts.
#include <QLineEdit>

#include "buffer/DataBuffer.h"
#include "devicelist/TypeDlg.h"
#include "sim/memory/ParallelIdChip.h"
#include "link/LinkGlobals.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "support/ParamName.h"

namespace {

using test::TTestJedecWindow;

using ParallelMemoryFrameTest = test::TestWindowTest;

struct AddressCase {
  const char* params;
  int address;
  std::vector<std::string> stream;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.params << " @" << std::hex << c.address; }

class SetAddressTest : public ParallelMemoryFrameTest, public ::testing::WithParamInterface<AddressCase> {};

// Low byte bit-reversed on port 1; bits 8 to 18 on pins 31, 30, 27, 29, 8, 32,
// 33, 7, 6, 34, 5, the unused ones held high by the row's SizeMask; WE# high.
TEST_P(SetAddressTest, DrivesPortOneAndThePinList) {
  Start(*w, GetParam().params);
  w->SetAddress(GetParam().address);
  UsbFlush();
  EXPECT_EQ(vp->CommandTexts(), GetParam().stream);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SetAddressTest,
    ::testing::Values(
        // 512 KB: 0x12345 | 0xFFF80000
        AddressCase{"TEST 2", 0x12345,
                    {"11 a2", "08 1f", "08 1e", "09 1b", "09 1d", "09 08", "08 20", "09 21", "09 07", "08 06",
                     "09 22", "09 05", "08 23"}},
        // 32 KB: 0x0100 | 0xFFFF8000, A15 to A18 held high
        AddressCase{"TEST 1", 0x0100,
                    {"11 00", "08 1f", "09 1e", "09 1b", "09 1d", "09 08", "09 20", "09 21", "08 07", "08 06",
                     "08 22", "08 05", "08 23"}}), test::ParamName());

// Which 1 KB blocks each operation transfers.
struct CoverageCase {
  const char* name;
  const char* params;
  int deviceStart;
  int dataLength;  // -1: as the start leaves it (the device's last address)
  std::vector<int> firstBlocks;  // the first block starts read
  int blocks;                    // number of blocks read
  int programLow, programHigh;   // program: lowest and highest address written (-1: not run)
};

void PrintTo(const CoverageCase& c, std::ostream* os) {
  *os << c.name << " " << c.params << " start " << std::hex << c.deviceStart << " length " << c.dataLength;
}

class CoverageTest : public ParallelMemoryFrameTest, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(CoverageTest, BlocksOfEachOperation) {
  const CoverageCase& c = GetParam();
  vp->keepCommands = false;  // the chip records what it saw
  Start(*w, c.params);
  auto chip = InsertFlash(*w);
  w->DeviceStart = c.deviceStart;
  if (c.dataLength >= 0) w->DataLength = c.dataLength;
  std::memset(DataBuffer, 0xFF, 0x100000);
  const std::string op = c.name;
  if (op == "Read") w->ReadClick();
  if (op == "Blank") w->BlankClick();
  if (op == "Verify") w->VerifyClick();
  if (op == "Program") {
    std::memset(DataBuffer, 0x00, 0x100000);
    w->WriteClick();
    EXPECT_EQ(chip->lowestProgrammed, c.programLow);
    EXPECT_EQ(chip->highestProgrammed, c.programHigh);
  } else {
    ASSERT_GE(chip->blockReads.size(), c.firstBlocks.size());
    EXPECT_EQ(std::vector<int>(chip->blockReads.begin(), chip->blockReads.begin() + static_cast<long>(c.firstBlocks.size())),
              c.firstBlocks);
    EXPECT_EQ(static_cast<int>(chip->blockReads.size()), c.blocks);
  }
  EXPECT_EQ(OpAbort, 0) << w->Message->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Spans, CoverageTest,
    ::testing::Values(CoverageCase{"Read", "TEST 2", 0, 0x200, {0, 0x400}, 2, -1, -1},
                      CoverageCase{"Blank", "TEST 2", 0, 0x200, {0, 0x400}, 2, -1, -1},
                      CoverageCase{"Verify", "TEST 2", 0, 0x200, {0}, 1, -1, -1},
                      CoverageCase{"Program", "TEST 2", 0, 0x200, {}, 0, 0, 0x200},
                      CoverageCase{"Read", "TEST 2", 0, -1, {0, 0x400}, 512, -1, -1},
                      CoverageCase{"Blank", "TEST 2", 0, -1, {0, 0x400}, 512, -1, -1},
                      CoverageCase{"Verify", "TEST 2", 0, -1, {0, 0x400}, 512, -1, -1},
                      CoverageCase{"Program", "TEST 2", 0, -1, {}, 0, 0, 0x7FFFF},
                      CoverageCase{"Read", "TEST 1", 0, -1, {0}, 32, -1, -1},
                      CoverageCase{"Verify", "TEST 2", 0x123, 0x200, {0x123}, 1, -1, -1},
                      // Program starts at the block of 0x100 but writes from 0x123 only.
                      CoverageCase{"Program", "TEST 2", 0x123, 0x200, {}, 0, 0x123, 0x323},
                      // Verify ends at the device's end instead of wrapping to 0.
                      CoverageCase{"Verify", "TEST 2", 0x7FC00, 0x7FFFF, {0x7FC00}, 1, -1, -1},
                      // Program never writes past the device's end into its start.
                      CoverageCase{"Program", "TEST 2", 0x7FF00, 0x7FFFF, {}, 0, 0x7FF00, 0x7FFFF}),
    [](const auto& info) { return std::string(info.param.name) + std::to_string(info.index); });

TEST_F(ParallelMemoryFrameTest, VerifyMismatchNamesBufferOffsetAndBothBytes) {
  Start(*w, "TEST 2");
  auto chip = InsertFlash(*w);
  std::memset(DataBuffer, 0xFF, 0x80000);
  DataBuffer[0x10] = 0x55;
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "000010:Error! (file=55,chip=ff)");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(chip->blockReads.size(), 1u);
}

TEST_F(ParallelMemoryFrameTest, BlankFailureInTheSecondBlockStopsRunBeforeProgram) {
  Start(*w, "TEST 2");
  auto chip = InsertFlash(*w);
  chip->cells[0x456] = 0x7E;
  bool erased = false;
  w->erase = [&](TTestJedecWindow&) { erased = true; };
  w->Button1Click();
  EXPECT_TRUE(erased);
  EXPECT_EQ(w->Message->text().toStdString(), "000456:Not blank! (7e)");
  EXPECT_EQ(w->Edit6->text(), "000400");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->programmed, 0);
}

// The frame's ID read goes through the device list's chip-code detection.
TEST_F(ParallelMemoryFrameTest, IdThroughTheManufacturerDetection) {
  TTypeDlg dlg(nullptr, TMainMirror{});
  dlg.RadioGroup1->SetItemIndex(1);  // "FLASH/EE"
  dlg.Radio1OnClick();
  Start(*w, "TEST 2");
  vp->Insert(std::make_shared<sim::ParallelIdChip>(0xBF, 0x13));
  w->MFGClick();
  EXPECT_EQ(w->Edit4->text().toStdString(), "bf,13");
}

TEST_F(ParallelMemoryFrameTest, ProgramSendsOneWritePerBlock) {
  Start(*w, "TEST 1");
  InsertFlash(*w);
  std::memset(DataBuffer, 0x11, 0x8000);
  w->WriteClick();
  int blockWrites = 0;
  for (const auto& t : vp->transfers)
    if (t.write && t.data.size() > 30000) ++blockWrites;
  EXPECT_EQ(blockWrites, 32);
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
}

}  // namespace
