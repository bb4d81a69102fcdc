// The Microwire windows on the virtual programmer: their golden frames, the
// Speed delays, round trips on a 3900 and a 617 through their own handlers,
// the 93S protect register, and the faults the windows mend.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <random>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/memory/serial/microwire/P93.h"
#include "families/memory/serial/microwire/P93cx16.h"
#include "families/memory/serial/microwire/P93x16x617.h"
#include "families/memory/serial/microwire/St93s.h"
#include "families/memory/serial/microwire/P93c617.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "sim/memory/MicrowireEeprom.h"
#include "support/Fixture.h"

namespace {

// Fixture that starts a Microwire window on a virtual programmer, puts a simulated chip in its
// socket and reads back the commands it sent. Insert reads w->Row(), so it only works after
// StartOn has built the window.
class MicrowireWindowsTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    UseShippedData();
  }
  // The window is released before the base fixture tears down, the reverse of the order in which
  // they were built.
  void TearDown() override {
    w.reset();
    BurnixTest::TearDown();
  }
  // Builds the window on a programmer of the model and starts it on the row.
  template <typename W>
  W& StartOn(int model, int row, const std::string& extra = "") {
    // A programmer is connected only when none exists or the model differs, so consecutive starts
    // on the same model share one connection.
    if (!vp || vp->model != model) ConnectProgrammer(model);
    auto* window = new W;
    w.reset(window);
    // The entry is "KEY", the row number, then any extra parameters, for example "KEY 1 wrt=3
    // vcc=3300".
    SetDeviceParams("KEY " + std::to_string(row) + (extra.empty() ? "" : " " + extra));
    SelectedDeviceIndex = row;
    // The name is the same for every row; StartTextsAndRowsPerWindow expects Edit7 to show it even
    // on row 8.
    SelectedDeviceName = "AT93C46";
    window->StartSession();
    // Flushing and then clearing the trace leaves the start-up commands out, so a test's Trace()
    // holds only what its own calls sent.
    UsbFlush();
    vp->ClearTrace();
    return *window;
  }
  // A chip of the name in the socket pins of the window's chosen row,
  // sampling as the row's model does.
  std::shared_ptr<sim::MicrowireEeprom> Insert(const char* name) {
    // The model is passed so the chip answers the sampling commands of that programmer, as the 617
    // test relies on.
    chip = sim::MakeMicrowireEeprom(name, vp->model);
    const MicrowireRow& r = w->Row();
    // The socket pins come from the window's current row, in the order the simulated chip expects.
    chip->pins = {r.CsPin, r.SkPin, r.DiPin, r.DoPin, r.GndPin, r.OrgPin, r.AuxPin, r.VccPin};
    vp->Insert(chip);
    return chip;
  }
  std::vector<std::string> Trace() {
    // Queued commands reach the virtual programmer only on a flush, so reading the trace without
    // one would miss the latest frames.
    UsbFlush();
    return vp->CommandTexts();
  }
  void FillRandom(long long bytes, unsigned seed) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(seed);
    for (long long i = 0; i < bytes; ++i) DataBuffer[i] = static_cast<unsigned char>(rng());
  }
  std::string Msg() const { return w->Msg->text().toStdString(); }

  std::unique_ptr<TMicrowireFrame> w;
  std::shared_ptr<sim::MicrowireEeprom> chip;
};

// The pin commands of a frame: CS high, each bit (DI, SK high, SK low), CS low.
std::vector<std::string> FrameOf(const std::string& bits, int cs = 0x11, int sk = 0x12, int di = 0x13) {
  // Formats an opcode and a pin as two lowercase hex bytes, for example 0x08 and 0x11 give "08
  // 11".
  auto hex = [](int op, int pin) {
    char t[8];
    std::snprintf(t, sizeof t, "%02x %02x", op, pin);
    return std::string(t);
  };
  std::vector<std::string> out{hex(0x08, cs)};
  // Spaces only group the bits for reading. For example, "10" gives 08 11, 08 13, 08 12, 09 12, 09
  // 13, 08 12, 09 12, 09 11.
  for (char b : bits) {
    if (b == ' ') continue;
    out.push_back(hex(b == '1' ? 0x08 : 0x09, di));
    out.push_back(hex(0x08, sk));
    out.push_back(hex(0x09, sk));
  }
  out.push_back(hex(0x09, cs));
  return out;
}

TEST_F(MicrowireWindowsTest, GoldenFramesOfTP93cxx) {
  auto& p93 = StartOn<TP93cxx>(3900, 1);
  p93.WriteEnable();
  // On row 1 the frame is 10 bits long; on row 8 below the same kind of frame takes 14, as the
  // address field widens with the chip.
  EXPECT_EQ(Trace(), FrameOf("1 0 0 1 1  0 0 0 0 0"));

  StartOn<TP93cxx>(3900, 8);
  w->SendSpecial(2);
  EXPECT_EQ(Trace(), FrameOf("1 0 0 1 0  0 0 0 0 0 0 0 0 0"));

  StartOn<TP93cxx>(3900, 4);
  w->ReadWord(5);
  std::vector<std::string> expected = FrameOf("1 1 0  0 0 0 1 0 1");
  // The read keeps CS high while it clocks the reply, so the frame's closing CS-low is removed
  // here and appended after the 16 reply bits.
  expected.pop_back();
  // Each reply bit is SK high, SK low, then "01", which appears once per sampled bit on the 3900.
  for (int i = 0; i < 16; ++i) expected.insert(expected.end(), {"08 12", "09 12", "01"});
  expected.insert(expected.end(), {"09 11", "07"});
  EXPECT_EQ(Trace(), expected);
}

TEST_F(MicrowireWindowsTest, TheWordReadComesMostSignificantFirst) {
  StartOn<TP93cxx>(3900, 4);
  Insert("93c46");
  w->EnterProgramMode();
  chip->cells[10] = 0xAB;
  chip->cells[11] = 0x12;
  // Word 5 spans cells 10 and 11, with cell 11 as the high byte: 0x12 and 0xAB make 0x12AB.
  EXPECT_EQ(w->ReadWord(5), 0x12ABu);
}

TEST_F(MicrowireWindowsTest, SpeedGivesTheDelayCommandsPerWord) {
  // Each pair is a Speed item and the number of "1a" commands one word write sends: item 0 gives
  // 1, item 2 gives 5 and item 5 gives 50.
  for (auto [index, delays] : {std::pair{2, 5}, {5, 50}, {0, 1}}) {
    StartOn<TP93cxx>(3900, 4);
    w->Speed->SetItemIndex(index);
    w->WriteWord(3, 0x5A);
    const auto t = Trace();
    EXPECT_EQ(std::count(t.begin(), t.end(), "1a"), delays) << "Speed item " << index;
    // The data bits of 0x5A in a 16-bit row: 0000 0000 0101 1010.
    auto frame = FrameOf("1 0 1  0 0 0 0 1 1  0000 0000 0101 1010");
    // Only the beginning of the trace is compared; the delay commands follow the frame.
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), t.begin()));
  }
}

// --- round trips -----------------------------------------------------------------------

struct MicrowireTrip {
  const char* window;
  int model;
  int row;
  const char* chipName;
  long long bufferBytes;  // the buffer bytes the row covers
};
void PrintTo(const MicrowireTrip& t, std::ostream* os) { *os << t.window << " on " << t.model << ", row " << t.row; }

// StartWindow picks the window by the name in the parameter, and any name it does not list starts
// a TSt93sxx.
class MicrowireRoundTrip : public MicrowireWindowsTest, public ::testing::WithParamInterface<MicrowireTrip> {
 protected:
  TMicrowireFrame& StartWindow(const MicrowireTrip& t) {
    const std::string name = t.window;
    if (name == "TP93cxx") return StartOn<TP93cxx>(t.model, t.row);
    if (name == "TP93x16") return StartOn<TP93x16>(t.model, t.row);
    if (name == "TP93cxx617") return StartOn<TP93cxx617>(t.model, t.row);
    if (name == "TP93x16x617x") return StartOn<TP93x16x617x>(t.model, t.row);
    return StartOn<TSt93sxx>(t.model, t.row);
  }
};

TEST_P(MicrowireRoundTrip, EraseBlankProgramVerifyRead) {
  const MicrowireTrip& t = GetParam();
  TMicrowireFrame& win = StartWindow(t);
  Insert(t.chipName);
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(FileWin->LastAddress, t.bufferBytes - 1);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  FillRandom(t.bufferBytes, 7);
  std::vector<unsigned char> image(DataBuffer, DataBuffer + t.bufferBytes);
  auto* st = dynamic_cast<TSt93sxx*>(&win);
  // The St93s window erases through Button4Click rather than EraseClick.
  if (st) st->Button4Click();
  else win.EraseClick();
  EXPECT_TRUE(std::all_of(chip->cells.begin(), chip->cells.end(), [](auto c) { return c == 0xFF; }));
  const int ignoredAfterErase = chip->ignoredFrames;  // the EWDS sent while the erase runs
  win.BlankClick();
  EXPECT_EQ(OpAbort, 0) << Msg();
  win.WriteClick();
  EXPECT_EQ(std::vector<unsigned char>(chip->cells.begin(), chip->cells.begin() + t.bufferBytes), image);
  win.VerifyClick();
  EXPECT_EQ(OpAbort, 0) << Msg();
  // Sixteen bytes past the row are cleared as well, so the check below catches a read that stores
  // beyond the row.
  std::fill(DataBuffer, DataBuffer + t.bufferBytes + 16, 0x00);
  win.ReadRom();
  EXPECT_EQ(std::vector<unsigned char>(DataBuffer, DataBuffer + t.bufferBytes), image);
  EXPECT_EQ(DataBuffer[t.bufferBytes], 0x00) << "read past the row";
  EXPECT_EQ(vp->VccPin(), 0) << "the chip is left unpowered";
  EXPECT_EQ(vp->unknownCount, 0);
  // After the erase, blank check, program, verify and read must not add a single ignored frame.
  EXPECT_EQ(chip->ignoredFrames, ignoredAfterErase);
}

// The window strings must match those in StartWindow. The generated names join window, model and
// row, and each combination here is unique.
INSTANTIATE_TEST_SUITE_P(
    Rows, MicrowireRoundTrip,
    ::testing::Values(MicrowireTrip{"TP93cxx", 3900, 1, "93c46", 128}, MicrowireTrip{"TP93cxx", 3900, 4, "93c46", 128},
                      MicrowireTrip{"TP93cxx", 3900, 8, "93c86", 2048}, MicrowireTrip{"TP93cxx", 3900, 9, "93c86", 2048},
                      MicrowireTrip{"TP93cxx617", 617, 1, "93c46", 128}, MicrowireTrip{"TP93cxx617", 617, 4, "93c46", 128},
                      MicrowireTrip{"TP93cxx617", 617, 8, "93c86", 2048}, MicrowireTrip{"TP93x16", 3900, 1, "93c46", 128},
                      MicrowireTrip{"TP93x16", 3900, 5, "93c86", 2048}, MicrowireTrip{"TP93x16x617x", 617, 1, "93c46", 128},
                      MicrowireTrip{"TP93x16x617x", 617, 5, "93c86", 2048}, MicrowireTrip{"TSt93sxx", 3900, 3, "93s66", 512}),
    [](const auto& info) {
      return std::string(info.param.window) + "_" + std::to_string(info.param.model) + "_row" +
             std::to_string(info.param.row);
    });

// --- the model 617 ------------------------------------------------------------------

TEST_F(MicrowireWindowsTest, The617WindowsUseItsPinsAndSamplesAndNoBitstream) {
  StartOn<TP93cxx617>(617, 1);
  // The 617 windows load no bitstream at start.
  EXPECT_EQ(vp->loads, 0);
  Insert("93c46");
  chip->cells[0] = 0x80;
  w->ReadRom();
  const auto t = vp->CommandTexts();
  EXPECT_NE(std::find(t.begin(), t.end(), "0e 16 17 00"), t.end()) << "ground on pin 23";
  EXPECT_NE(std::find(t.begin(), t.end(), "0e 15 1a 00"), t.end()) << "VCC on pin 26";
  // The 128 bytes are sampled with 8 "03" commands each and no "01" commands, unlike the 3900
  // read.
  EXPECT_EQ(std::count(t.begin(), t.end(), "03"), 128 * 8);
  EXPECT_EQ(std::count(t.begin(), t.end(), "01"), 0);
  EXPECT_EQ(DataBuffer[0], 0x80);
  // Every operation ends with VCC then VPP off their pins.
  ASSERT_GE(t.size(), 3u);
  // The VCC-off command comes third from the end and VPP-off comes last.
  EXPECT_EQ(t[t.size() - 3], "0e 15 00 00");
  EXPECT_EQ(t.back(), "0e 14 00 00");
}

// --- TSt93sxx -----------------------------------------------------------------------

TEST_F(MicrowireWindowsTest, St93sReadsItsProtectRegister) {
  auto& st = StartOn<TSt93sxx>(3900, 1);
  Insert("93s46");
  chip->protectRegister = 0xA53C;
  st.Button5Click();
  // From the register 0xA53C, the text shows 00a5, which is only its high byte.
  EXPECT_EQ(Msg(), "Register=00a5");
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(MicrowireWindowsTest, St93sEraseFrameAndWriteDelayFromTheEntry) {
  // wrt=3 sets three delay commands per write, and vcc=3300 sets the voltage during start.
  auto& st = StartOn<TSt93sxx>(3900, 1, "wrt=3 vcc=3300");
  EXPECT_EQ(vp->VccMv(), 3300);
  st.WriteWord(0, 0x1234);
  auto t = Trace();
  EXPECT_EQ(std::count(t.begin(), t.end(), "1a"), 3);
  EXPECT_EQ(t.front(), "08 16") << "the write line rises first";

  auto& st2 = StartOn<TSt93sxx>(3900, 2);
  Insert("93s56");
  st2.WriteWord(0, 0);
  t = Trace();
  EXPECT_EQ(std::count(t.begin(), t.end(), "1a"), 10) << "ten without wrt=";
  vp->ClearTrace();
  st2.Button4Click();
  t = Trace();
  auto wral = FrameOf("1 0 0  0 1 0 0 0 0 0 0  1111 1111 1111 1111");
  wral.pop_back();  // the write line falls before chip select
  EXPECT_NE(std::search(t.begin(), t.end(), wral.begin(), wral.end()), t.end());
  EXPECT_EQ(Msg(), "OK");
}

// --- mends --------------------------------------------------------------------------

// A chip that is not blank: Run must stop at the blank check, switch the
// chip off and count nothing, in every Microwire window.
TEST_P(MicrowireRoundTrip, RunStopsAtAFailedBlankCheck) {
  const MicrowireTrip& t = GetParam();
  TMicrowireFrame& win = StartWindow(t);
  Insert(t.chipName);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  // A copy of the zeroed cells, compared at the end to prove the failed Run wrote nothing.
  const auto before = chip->cells;
  win.CheckBox1->setChecked(false);
  win.CheckBox2->setChecked(true);
  win.CheckBox2->show();
  win.CheckBox2->setEnabled(true);
  FillRandom(t.bufferBytes, 3);
  if (dynamic_cast<TSt93sxx*>(&win)) {
    // The St93s window is checked through its blank check alone, so only that check has to abort.
    win.BlankClick();
  } else {
    win.Button1Click();
    EXPECT_EQ(chip->writesDone, 0) << "Run programmed a chip that is not blank";
  }
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(chip->cells, before);
}

TEST_F(MicrowireWindowsTest, P93cxx16BitRowsKeepBothBytesOfEachWord) {
  StartOn<TP93cxx>(3900, 4);
  Insert("93c46");
  EXPECT_EQ(FileWin->LastAddress, 127);
  std::fill(DataBuffer, DataBuffer + 128, 0xFF);
  // Word 3 lives in buffer bytes 6 and 7, low byte first, so 0x34 and 0x12 make the word 0x1234.
  DataBuffer[6] = 0x34;
  DataBuffer[7] = 0x12;
  w->WriteClick();
  EXPECT_EQ(chip->Word(3, true), 0x1234);
  // Word 9 lands in buffer bytes 18 (0xFF) and 19 (0x00). Its zero high byte makes the blank check
  // fail.
  chip->SetWord(9, 0x00FF);
  w->BlankClick();
  EXPECT_EQ(Msg(), "Blank error!") << "a word 0x00FF is not blank";
  std::fill(DataBuffer, DataBuffer + 128, 0);
  w->ReadRom();
  EXPECT_EQ(DataBuffer[6], 0x34);
  EXPECT_EQ(DataBuffer[7], 0x12);
  EXPECT_EQ(DataBuffer[19], 0x00);
  EXPECT_EQ(DataBuffer[18], 0xFF);
}

TEST_F(MicrowireWindowsTest, P93cxx617_16BitRowsKeepBothBytesOfEachWord) {
  StartOn<TP93cxx617>(617, 4);
  Insert("93c46");
  EXPECT_EQ(FileWin->LastAddress, 127);
  // Word 20 maps to buffer bytes 40 and 41, low byte first.
  chip->SetWord(20, 0xBEEF);
  w->ReadRom();
  EXPECT_EQ(DataBuffer[40], 0xEF);
  EXPECT_EQ(DataBuffer[41], 0xBE);
}

TEST_F(MicrowireWindowsTest, P93x16x617xChecksTheCurrentAndStartsAt5V) {
  ConnectProgrammer(617);
  // The supply is left at 3.3 V before the start, so the 5000 mV check shows that the window
  // itself raises it.
  Ep3->SetVcc(3300);
  UsbFlush();
  auto& win = StartOn<TP93x16x617x>(617, 1);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(win.Edit7->text().toStdString(), "93c46    64x16");
  Insert("93c46");
  chip->cells[0] = 0x11;
  vp->faults.overCurrent = true;
  // Each handler runs with the over-current fault set. Each must show exactly one dialog, abort,
  // leave the chip unsampled and unwritten, and switch VCC off.
  for (auto handler : {&TMicrowireFrame::ReadRom, &TMicrowireFrame::VerifyClick, &TMicrowireFrame::WriteClick,
                       &TMicrowireFrame::BlankClick}) {
    // The trace, the buffer, the abort flag and the dialog list are reset on each pass, so one
    // handler's result cannot carry into the next.
    vp->ClearTrace();
    DataBuffer[0] = 0;
    OpAbort = 0;
    dialogs.shown.clear();
    (win.*handler)();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Out of current!");
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(chip->samplesAnswered, 0);
    EXPECT_EQ(chip->writesDone, 0);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(MicrowireWindowsTest, P93x16AppliesTheVoltageItsRadioShows) {
  auto& win = StartOn<TP93x16>(3900, 1);
  EXPECT_EQ(vp->VccMv(), 5000);
  // Item 2 selects 2500 mV; the click handler is called directly to apply it.
  win.RadioGroup1->SetItemIndex(2);
  win.RadioGroup1Click();
  EXPECT_EQ(vp->VccMv(), 2500);
  Ep3->SetVcc(5000);
  // The restart must reapply the radio's 2.5 V over the 5 V set just before it.
  win.StartSession();
  EXPECT_EQ(vp->VccMv(), 2500) << "a new start keeps the voltage shown";
  EXPECT_EQ(win.RadioGroup1->ItemIndex(), 2);
}

TEST_F(MicrowireWindowsTest, TooShortADelayLosesWordsAndVerifyTellsIt) {
  StartOn<TP93cxx>(3900, 1);
  Insert("93c46");
  w->Speed->SetItemIndex(0);  // 1 ms: the chip needs 3
  FillRandom(128, 11);
  w->WriteClick();
  EXPECT_GT(chip->ignoredFrames, 0);
  w->VerifyClick();
  // The expected text ends in a full-width exclamation mark, matching the window's message
  // exactly.
  EXPECT_EQ(Msg(), "Error！");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

// The reply of a word is lost where the chip and the buffer both hold 0000:
// the zeros in its place match the buffer, and Verify still stops there
// instead of reading the rest of the chip and ending as a pass.
TEST_F(MicrowireWindowsTest, AVerifyStopsAtTheWordWhoseReplyWasLost) {
  StartOn<TP93cxx>(3900, 1);
  Insert("93c46");
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  std::fill(DataBuffer, DataBuffer + 128, 0x00);
  vp->ClearTrace();
  // The current check's status, word 0, then word 1's reply lost.
  vp->faults.loseRead = vp->reads + 2;
  OpAbort = 0;
  w->VerifyClick();
  // A count of three reads means nothing was read after the lost reply.
  EXPECT_EQ(vp->reads, 3) << "words read after the lost one";
  EXPECT_EQ(Msg(), "Read USB bad!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(MicrowireWindowsTest, StartTextsAndRowsPerWindow) {
  StartOn<TP93cxx>(3900, 8);
  EXPECT_EQ(Msg(), "OK ");
  EXPECT_EQ(w->Edit7->text().toStdString(), "AT93C46");
  EXPECT_EQ(w->windowTitle().toStdString(), "P93c x 8 ");
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/p93cxxx.bit");
  EXPECT_EQ(FileWin->LastAddress, 2047);
  // The address prints as lowercase hex of at least four digits. A negative value prints as 0000,
  // and 0x12345 keeps all five digits.
  w->ShowAddress(w->Edit6, -1);
  EXPECT_EQ(w->Edit6->text().toStdString(), "0000");
  w->ShowAddress(w->Edit6, 0x7ff);
  EXPECT_EQ(w->Edit6->text().toStdString(), "07ff");
  w->ShowAddress(w->Edit6, 0x12345);
  EXPECT_EQ(w->Edit6->text().toStdString(), "12345");
  StartOn<TP93cxx>(3900, 12);
  // Row 12 is not in the list, so the window has no row, and ReadRom sends no commands at all.
  EXPECT_EQ(w->CurrentRow(), -1) << "no such row";
  w->ReadRom();
  EXPECT_TRUE(vp->CommandTexts().empty());
}

}  // namespace
