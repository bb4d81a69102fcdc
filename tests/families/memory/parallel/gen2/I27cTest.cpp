// Ti27cx on the virtual programmer: the word pulse by ComboBox1, the ID read
// and its two-byte compare, Run's fresh start, and a round trip on a 27C4096.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <random>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/DeviceList.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/memory/parallel/gen2/Gen2WindowSupport.h"
#include "families/memory/parallel/gen2/I27c.h"
#include "link/LinkGlobals.h"
#include "sim/memory/Eprom16Chip.h"
#include "sim/SocketChips.h"

namespace {

const char* const k27C4096 = "I27CX 3 #1e,f4,00,00 mem=4 vcc=6250 dly=2";

class I27cTest : public test::Gen2WindowTest<Ti27cx> {
 protected:
  std::shared_ptr<sim::Eprom16Chip> InsertChip() {
    auto chip = std::make_shared<sim::Eprom16Chip>(RowPins(), w->Chip.LastAddress + 1, w->Chip.PulseLine, 0x1E, 0xF4);
    sim::Place(*vp, chip);
    return chip;
  }
};

TEST_F(I27cTest, StartShowsRowAndDensity) {
  Choose(k27C4096);
  w->StartSession();
  EXPECT_EQ(Msg(), "type=3,mem=4");
  EXPECT_EQ(w->Chip.LastAddress, 0x7FFFF);
  EXPECT_EQ(w->windowTitle().toStdString(), "0 to 7ffff");
  EXPECT_EQ(vp->VppMv(), 12700);
}

// One word: the word on the bus, the pulse line low for dly x pulses waits of
// 100 us, then high, then the step's close.
TEST_F(I27cTest, EachWordGetsAPulseOfDlyTimesTheComboBoxCount) {
  for (auto [item, waits] : std::vector<std::pair<int, int>>{{0, 2}, {1, 4}, {2, 8}}) {
    StartOn("I27CX 3 mem=4 vcc=6250 dly=2");
    w->ComboBox1->setCurrentIndex(item);
    DataBuffer[0] = 0x34;
    DataBuffer[1] = 0x12;
    w->Edit3->setText("1");
    w->WriteClick();
    std::vector<std::string> expected = {"45 34 12", "0a 12 02"};
    for (int n = 0; n < waits; ++n) expected.push_back("19");
    expected.push_back("0a 12 82");
    expected.push_back("46");
    const auto all = Trace();
    EXPECT_NE(std::search(all.begin(), all.end(), expected.begin(), expected.end()), all.end()) << item;
    EXPECT_EQ(Msg(), "OK!");
  }
}

TEST_F(I27cTest, WithoutDlyEachPulseLasts100us) {
  StartOn("I27CX 3 mem=4 vcc=6250");
  EXPECT_EQ(w->EraseDelay, 1);
}

TEST_F(I27cTest, TheIdCheckComparesTheTwoBytesRead) {
  settings.detectPins = true;
  StartOn("I27CX 3 #1e,f4,55,66 mem=4 vcc=6250 dly=1");
  InsertChip();
  ReadIdBytes[3] = 0x99;  // what an earlier read left
  w->BlankClick();
  EXPECT_TRUE(dialogs.shown.empty()) << dialogs.LastText();
  EXPECT_EQ(Msg(), "OK");
}

// With "Auto run" ticked or not: one pass, no chip-swap wait, and a good
// chip counted however the last operation ended.
TEST_F(I27cTest, RunStartsFreshWhateverAnEarlierOperationLeft) {
  new TMainForm;
  StartOn("I27CX 3 mem=4 vcc=6250 dly=1");
  InsertChip();
  w->CheckBox2->setChecked(true);
  int counted = 0;
  for (bool autoRun : {false, true}) {
    settings.autoRun = autoRun;
    OpAbort = 1;
    w->Button1Click();
    EXPECT_EQ(Msg(), "Achieved") << autoRun;
    EXPECT_EQ(MainForm->Edit1->text(), QString::number(++counted)) << autoRun;
  }
  EXPECT_EQ(settings.waits, 0);
}

TEST_F(I27cTest, ProgramVerifyReadRoundTrip) {
  new TMainForm;
  vp->keepCommands = false;
  vp->keepTransfers = false;
  StartOn(k27C4096);
  auto chip = InsertChip();
  const std::size_t size = 0x80000;
  std::mt19937 random(4096);
  std::vector<unsigned char> image(size);
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  for (QCheckBox* box : {w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(Msg(), "Achieved");
  EXPECT_EQ(chip->refused, 0);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  std::memset(DataBuffer, 0xFF, size);
  w->ReadClick();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
}

TEST_F(I27cTest, WithoutVppNothingIsProgrammed) {
  StartOn(k27C4096);
  auto chip = InsertChip();
  chip->vppMv = 13000;  // another programming level than the window's
  DataBuffer[0] = 0x00;
  w->Edit3->setText("1");
  w->WriteClick();
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_EQ(chip->refused, 1);
}

TEST_F(I27cTest, EveryShippedEntryStarts) { EXPECT_GT(StartEveryShippedEntry("I27CX", "EPR"), 3); }

}  // namespace
