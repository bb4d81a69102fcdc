/*
 * Drives TTypeDlg::OpenFamilyForm, which reads the device parameter text and sets FamilyKey,
 * SelectedDeviceIndex and ExpectedIdBytes from it. It then starts the family window registered for
 * the key. StartCounter is a family window that records what those globals held when its
 * StartSession ran. DispatcherTest registers it under a key, sets the parameters and title, then
 * dispatches. Further tests cover the ID field reader, the adapter label written to the mirrored
 * Label4, TTypeDlg::DevParam lookups, and the fixed table of family keys and their window classes.
 */
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <climits>
#include <cstring>
#include <set>
#include <vector>

#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

// Family window whose StartSession counts its calls and records the row, key and visibility at
// that moment. Tests use it to check that the dispatcher set the globals and showed the window
// before starting the session.
class StartCounter : public TFamilyForm {
 public:
  void StartSession() override {
    ++starts;
    rowAtStart = SelectedDeviceIndex;
    keyAtStart = FamilyKey;
    visibleAtStart = isVisible();
  }
  // A start count of 0, a row of -1 and an empty key mark a window that was never started.
  int starts = 0;
  int rowAtStart = -1;
  std::string keyAtStart;
  bool visibleAtStart = false;
};

// Copies the four expected ID bytes into a vector, so one EXPECT_EQ compares them all and prints
// every value on failure.
std::vector<int> Ids() { return {ExpectedIdBytes[0], ExpectedIdBytes[1], ExpectedIdBytes[2], ExpectedIdBytes[3]}; }

class DispatcherTest : public test::BurnixTest {
 protected:
  // Each test begins with a one-entry 3900 list, a mirror whose Label4 is the fixture's own label,
  // and a fresh dialog. The recorded message boxes are then cleared, so anything shown while the
  // dialog was built does not count against the test.
  void SetUp() override {
    BurnixTest::SetUp();
    WriteFile("device3900.lst", "MPU ATMEL AT89C51,P89C51 1\n");
    mirror.Label4 = &label4;
    dlg = std::make_unique<TTypeDlg>(nullptr, mirror);
    dialogs.Clear();
  }
  void TearDown() override {
    dlg.reset();
    BurnixTest::TearDown();
  }
  // Sets the parameter text and the title as a selection would, then runs the dispatcher. The
  // title defaults to empty.
  void Dispatch(const std::string& params, const std::string& title = "") {
    SetDeviceParams(params);
    DeviceTitle = title;
    dlg->OpenFamilyForm();
  }
  // The cast holds only for windows built by StartCounter factories. The result is null when no
  // window exists for the key.
  StartCounter* Window(const std::string& key) { return static_cast<StartCounter*>(ExistingFamilyWindow(key)); }
  // RegisterFamilyWindow returns false for a key outside the family table, as the NOSUCHKEY check
  // below shows. Asserting here turns a mistyped key into an immediate failure.
  void Register(const std::string& key) {
    ASSERT_TRUE(RegisterFamilyWindow(key, [] { return new StartCounter; }));
  }

  QLabel label4;
  TMainMirror mirror;
  std::unique_ptr<TTypeDlg> dlg;
};

// "P27 5 #1e,51,ff,ff" gives key P27, row 5 and ID bytes 0x1E, 0x51, 0xFF, 0xFF. The window must
// already be visible and top-level when StartSession runs. A second dispatch without '#' zeroes
// the IDs and starts the same window again, with no message box.
TEST_F(DispatcherTest, KeyRowAndIdBytes) {
  Register("P27");
  Dispatch("P27 5 #1e,51,ff,ff");
  EXPECT_EQ(FamilyKey, "P27");
  EXPECT_EQ(SelectedDeviceIndex, 5);
  EXPECT_EQ(Ids(), (std::vector<int>{0x1E, 0x51, 0xFF, 0xFF}));
  StartCounter* w = Window("P27");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->starts, 1);
  EXPECT_EQ(w->rowAtStart, 5);
  EXPECT_EQ(w->keyAtStart, "P27");
  EXPECT_TRUE(w->visibleAtStart);
  EXPECT_TRUE(w->isWindow());

  Dispatch("P27 5");
  EXPECT_EQ(Ids(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(w->starts, 2);
  EXPECT_TRUE(dialogs.Texts().empty());
}

// A family window opens at its form size in the middle of the screen.
TEST_F(DispatcherTest, AFamilyWindowOpensCentredAtItsFormSize) {
  // The window gets a layout with content so that its size hint is not empty, which makes the size
  // checks below meaningful.
  ASSERT_TRUE(RegisterFamilyWindow("P2816", [] {
    auto* w = new StartCounter;
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(new QLabel("Message"));
    layout->addWidget(new QLineEdit);
    return w;
  }));
  Dispatch("P2816 2");
  StartCounter* w = Window("P2816");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->screen(), nullptr);
  const QPoint centre = w->screen()->availableGeometry().center();
  // Allows two pixels of rounding between the frame's centre and the centre of the screen's
  // available area.
  EXPECT_LE((w->frameGeometry().center() - centre).manhattanLength(), 2)
      << "at " << w->frameGeometry().x() << "," << w->frameGeometry().y();
  EXPECT_GE(w->width(), w->sizeHint().width());
  EXPECT_GE(w->height(), w->sizeHint().height());
}

// "p27" does not reach the window registered as "P27". Even so, the key, row and IDs are stored,
// and no message appears.
TEST_F(DispatcherTest, KeysAreComparedWithTheirLetterCase) {
  Register("P27");
  Dispatch("p27 5 #1e,51,ff,ff");
  EXPECT_EQ(Window("P27"), nullptr);
  EXPECT_EQ(FamilyKey, "p27");
  EXPECT_EQ(SelectedDeviceIndex, 5);
  EXPECT_EQ(Ids(), (std::vector<int>{0x1E, 0x51, 0xFF, 0xFF}));
  EXPECT_TRUE(dialogs.Texts().empty());
}

// Every family key of the table opens its own window: a key that lost its
// registration would leave the user with "not available" for a whole device
// group.
TEST_F(DispatcherTest, EveryKeyOfTheTableHasItsWindow) {
  // Each key of FamilyKeyTable must report a built window, so a key added to the table without a
  // window fails here.
  for (const FamilyKeyRow& row : FamilyKeyTable()) EXPECT_TRUE(FamilyWindowBuilt(row.key)) << row.key;
}

// DSRAM and TESTRAM share one window class, so registering DSRAM makes TESTRAM built as well, and
// both dispatch to one object. The second start sees the second key and row.
TEST_F(DispatcherTest, TwoKeysShareOneWindow) {
  Register("DSRAM");
  EXPECT_TRUE(FamilyWindowBuilt("TESTRAM"));
  Dispatch("DSRAM 2");
  StartCounter* w = Window("DSRAM");
  ASSERT_NE(w, nullptr);
  Dispatch("TESTRAM 4");
  EXPECT_EQ(Window("TESTRAM"), w);
  EXPECT_EQ(w->starts, 2);
  EXPECT_EQ(w->rowAtStart, 4);
  EXPECT_EQ(w->keyAtStart, "TESTRAM");
}

// Closing only hides the window. The object stays under its key, and the next dispatch shows it
// again before starting it.
TEST_F(DispatcherTest, ClosedWindowIsOnlyHiddenAndComesBack) {
  Register("P27");
  Dispatch("P27 1");
  StartCounter* w = Window("P27");
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(Window("P27"), w);
  Dispatch("P27 2");
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->visibleAtStart);
  EXPECT_EQ(w->starts, 2);
}

// Text without a blank after the key ("P27"), or the "---" of an entry without parameters, keeps
// the key, row and IDs and starts nothing. Label4 is still emptied.
TEST_F(DispatcherTest, TextWithoutABlankChangesNothing) {
  Register("P27");
  Dispatch("P27 5 #1e,51,ff,ff");
  label4.setText("old");
  Dispatch("P27", "X*P44");
  EXPECT_EQ(FamilyKey, "P27");
  EXPECT_EQ(SelectedDeviceIndex, 5);
  EXPECT_EQ(Ids(), (std::vector<int>{0x1E, 0x51, 0xFF, 0xFF}));
  EXPECT_EQ(Window("P27")->starts, 1);
  EXPECT_EQ(label4.text().toStdString(), "");
  Dispatch("---");  // an entry without parameters
  EXPECT_EQ(Window("P27")->starts, 1);
}

// "P27 " has an empty row number, which reads as 0, the placeholder row, instead of keeping the
// earlier 5.
TEST_F(DispatcherTest, KeyAndBlankOnlyIsThePlaceholderRow) {
  Register("P27");
  Dispatch("P27 5");
  Dispatch("P27 ");
  EXPECT_EQ(SelectedDeviceIndex, 0);
}

// Leading blanks are skipped, digits are read up to the first non-digit and a sign is honoured. No
// leading digit gives 0, and a number too large for an int gives INT_MAX.
TEST_F(DispatcherTest, RowIsReadLikeAtol) {
  Dispatch("K   12abc");
  EXPECT_EQ(SelectedDeviceIndex, 12);
  Dispatch("K -3");
  EXPECT_EQ(SelectedDeviceIndex, -3);
  Dispatch("K x12");
  EXPECT_EQ(SelectedDeviceIndex, 0);
  Dispatch("K 99999999999999999999");
  EXPECT_EQ(SelectedDeviceIndex, INT_MAX);
}

// One ID case: the parameter text and the four bytes the dispatcher must leave.
struct IdCase {
  const char* params;
  std::vector<int> ids;
};
std::ostream& operator<<(std::ostream& os, const IdCase& c) { return os << c.params; }

class DispatcherIdTest : public DispatcherTest, public ::testing::WithParamInterface<IdCase> {};

// The bytes are preset to 0x77, so any byte the reader failed to write shows up in the comparison.
TEST_P(DispatcherIdTest, ShortOrOddFieldsNeverReadPastTheText) {
  std::memset(ExpectedIdBytes, 0x77, sizeof ExpectedIdBytes);
  Dispatch(GetParam().params);
  EXPECT_EQ(Ids(), GetParam().ids);
}

// Hex digits may be in either case, and the field may sit between other parameters. Missing bytes
// become 0, and a one-digit byte is that digit ("f" is 0x0F, "5" is 5). A non-hex byte ("zz")
// becomes 0 without disturbing the bytes after it.
INSTANTIATE_TEST_SUITE_P(
    Fields, DispatcherIdTest,
    ::testing::Values(IdCase{"P27 5 #1E,51,Ff,fF", {0x1E, 0x51, 0xFF, 0xFF}},
                      IdCase{"P27 5 vcc=5000 #01,02,03,04 len=16", {1, 2, 3, 4}},
                      IdCase{"P27 5 #1e", {0x1E, 0, 0, 0}}, IdCase{"P27 5 #1e,51", {0x1E, 0x51, 0, 0}},
                      IdCase{"P27 5 #1e,51,f", {0x1E, 0x51, 0x0F, 0}}, IdCase{"P27 5 #", {0, 0, 0, 0}},
                      IdCase{"P27 5 #zz,51,ff,ff", {0, 0x51, 0xFF, 0xFF}},
                      IdCase{"P27 5 #1e,5", {0x1E, 5, 0, 0}}), test::ParamName());

// With '#' as the 499th and last character there is nothing to read, so all four IDs must be 0
// rather than the preset 0x77.
TEST_F(DispatcherTest, HashAtTheVeryEndOfAFullText) {
  std::string full = "P27 5 " + std::string(492, 'x') + "#";
  ASSERT_EQ(full.size(), 499u);
  std::memset(ExpectedIdBytes, 0x77, sizeof ExpectedIdBytes);
  Dispatch(full);
  EXPECT_EQ(Ids(), (std::vector<int>{0, 0, 0, 0}));
  // Even a text that fills the array without an end is read within it.
  std::memset(DeviceParams, 'x', sizeof DeviceParams);
  std::memcpy(DeviceParams, "P27 7 #1e", 9);
  // The last byte is '#' where a terminator would be, so the reader has to stop at
  // DeviceParamsSize. Row 7 and the single byte 0x1E still come from the start of the array, and
  // DevParam finds no "len=" within it.
  DeviceParams[DeviceParamsSize - 1] = '#';
  dlg->OpenFamilyForm();
  EXPECT_EQ(SelectedDeviceIndex, 7);
  EXPECT_EQ(Ids(), (std::vector<int>{0x1E, 0, 0, 0}));
  EXPECT_EQ(TTypeDlg::DevParam("len="), 0);
}

// One label case: the parameters, the device title, and the text Label4 must show afterwards.
struct LabelCase {
  const char* params;
  const char* title;
  const char* label;
};
std::ostream& operator<<(std::ostream& os, const LabelCase& c) { return os << c.params << " " << c.title; }

class AdapterLabelTest : public DispatcherTest, public ::testing::WithParamInterface<LabelCase> {};

// Label4 starts as "old", so a label the dispatcher never touched fails every case, the empty one
// included.
TEST_P(AdapterLabelTest, AfterTheWindowStarted) {
  Register("P89C51");
  label4.setText("old");
  Dispatch(GetParam().params, GetParam().title);
  EXPECT_EQ(label4.text().toStdString(), GetParam().label);
}

// With "adp=" the label comes from that parameter. Without it, the title's package marker picks a
// generic adapter: *P44, *Q44, TSOP, P, PS and PLCC each get their own name. In "X*Q44 32TSOP" the
// TSOP marker wins, and a key with no registered window still gets its label.
INSTANTIATE_TEST_SUITE_P(
    Labels, AdapterLabelTest,
    ::testing::Values(LabelCase{"P89C51 1", "ATMEL: AT89C51", ""},
                      LabelCase{"P89C51 1 adp=ADX-SOP-28 vcc=5000", "ATMEL: AT89C51*P44", "ADX-SOP-28 vcc="},
                      LabelCase{"P89C51 1 adp=ADX", "ATMEL: AT89C51*P44", "ADX"},
                      LabelCase{"P89C51 1", "ATMEL: AT89C51*P44", "ADX-GEN-44"},
                      LabelCase{"P89C51 1", "ATMEL: AT89C51*Q44", "ADX-GEN-44TQ"},
                      LabelCase{"P89C51 1", "X 48TSOP", "ADX-GEN-48TS"},
                      LabelCase{"P89C51 1", "X 40TSOP", "ADX-GEN-40TS"},
                      LabelCase{"P89C51 1", "X 44P", "ADX-GEN-44P"},
                      LabelCase{"P89C51 1", "X 44PS", "ADX-GEN-44PS"},
                      LabelCase{"P89C51 1", "X 32TSOP", "ADX-GEN-32TS"},
                      LabelCase{"P89C51 1", "X 32PLCC", "ADX-GEN-32PLCC"},
                      LabelCase{"P89C51 1", "X*Q44 32TSOP", "ADX-GEN-32TS"},
                      LabelCase{"NOWINDOW 1", "X*P44", "ADX-GEN-44"}), test::ParamName());

// One DevParam case: the parameter text, the key including its '=', and the integer expected.
struct ParamCase {
  const char* params;
  const char* key;
  int value;
};
std::ostream& operator<<(std::ostream& os, const ParamCase& c) { return os << c.params << " " << c.key; }

class DevParamTest : public ::testing::TestWithParam<ParamCase> {
 protected:
  // No dialog fixture runs here, so the shared selection globals are reset before each case.
  void SetUp() override { ResetSelectionGlobals(); }
};

TEST_P(DevParamTest, FirstOccurrenceAnywhere) {
  SetDeviceParams(GetParam().params);
  EXPECT_EQ(TTypeDlg::DevParam(GetParam().key), GetParam().value);
}

// DevParam takes the first occurrence of the key anywhere, even inside a longer word ("xlen=3"
// gives 3 for "len="), and it compares letter case. It reads a sign, stops at the first non-digit,
// and gives 0 for an absent key or an empty value.
INSTANTIATE_TEST_SUITE_P(Params, DevParamTest,
                         ::testing::Values(ParamCase{"P2051 1 len=16 vcc=5000", "len=", 16},
                                           ParamCase{"P2051 1 len=16 vcc=5000", "vcc=", 5000},
                                           ParamCase{"P2051 1 vcc=5000", "len=", 0},
                                           ParamCase{"P2051 1 xlen=3 len=16", "len=", 3},
                                           ParamCase{"P2051 1 len=7 len=16", "len=", 7},
                                           ParamCase{"P2051 1 LEN=16", "len=", 0},
                                           ParamCase{"P2051 1 vpp=-5 x", "vpp=", -5},
                                           ParamCase{"P2051 1 dly=", "dly=", 0},
                                           ParamCase{"P2051 1 tmp=12ms", "tmp=", 12}), test::ParamName());

// Every family key of the device lists and the window class it opens, in the
// order the dispatcher compares them.
const std::vector<std::pair<std::string, std::string>> kFamilyKeys = {
    {"ICTEST", "TICTestx"},
    {"AT49F", "TAt49fx"},
    {"PW27", "TPW27x"},
    {"PI28F001", "TPi28f001x"},
    {"P27", "TP27x"},
    {"PI28F", "TPi28fxxx"},
    {"P29F", "TP29fxxx"},
    {"MX29F", "TMx29fxxx1"},
    {"P24C617", "TP24c0x617"},
    {"P24", "TP24c0x"},
    {"AT29CX", "TP29cx"},
    {"AT29C256", "TP29c256"},
    {"AT28CX", "TP28cx"},
    {"P2816", "TP2816x"},
    {"P93", "TP93cxx"},
    {"P93C617", "TP93cxx617"},
    {"P93X16", "TP93x16"},
    {"P93C617X16", "TP93x16x617x"},
    {"DSRAM", "TDsRAM"},
    {"TESTRAM", "TDsRAM"},
    {"X28C", "TX28cx1"},
    {"P29EEX", "TSst29eex"},
    {"SST29EE", "TSst29eex"},
    {"SST27SF", "TP27sfx"},
    {"SST29XF", "Tsst29xf1"},
    {"V29C51004", "Tv29c51004x"},
    {"W29C", "TW29cx"},
    {"AT28C256", "TAt28c256x"},
    {"I82802", "TI82802ax"},
    {"SST49LF008", "TSst49lf008x"},
    {"F640", "TF640x"},
    {"MX29X161X", "TMx29x161x1"},
    {"I27CX", "Ti27cx"},
    {"P29F640", "TP29f640x"},
    {"HN29AND", "THn29w25611x"},
    {"AT25SPI", "TAt25spi1"},
    {"ACTRANS25", "TActrans25x"},
    {"SST25", "TSst25xxx"},
    {"AMD29f040", "TAMD29f040x"},
    {"X5045", "TX5045x"},
    {"SST28VF040", "TSst28vf040"},
    {"EMTC29SF002", "TEmtc29sf00x"},
    {"ST93S", "TSt93sxx"},
    {"AK64SCI", "TAk6420x"},
    {"BR90", "TBr9016x"},
    {"P89C51", "TAt89c5x"},
    {"P89C5WD", "TAt89c5xwd"},
    {"P2051", "TP2051x"},
    {"W7851", "TPW785x"},
    {"P97C2051", "TP97c205x"},
    {"PHI89C51", "TPhi89c5x"},
    {"PHI87LP", "TPhi87lpx"},
    {"SST89C5X", "TSST89c5x1"},
    {"PHI8758", "TPhi875x"},
    {"MSU2958", "TMsu2958x"},
    {"PSM2952", "TSm2952"},
    {"MSU2964", "TMsu2964x"},
    {"W78E516", "TW78e516x"},
    {"AT89X8252", "TAt89x8252x"},
    {"PHI89RX2", "TPhi89c51rx2"},
    {"PHI89NEW", "TPhi89new"},
    {"PHI87591", "TPhi87c591x"},
    {"V87C58", "TV87c58x"},
    {"SM8951", "TSm8951x"},
    {"SM89516", "TSm89516x"},
    {"SM59064", "TSm59064x"},
    {"IS89C52", "TIS89c52ax"},
    {"AT89S5X", "TAt89s5x1"},
    {"T89C51RD2", "TT89c51rd2x"},
    {"AT89C51RD2", "TAt89c51rd2x"},
    {"T89C51RC2", "TT89c51rc2x"},
    {"SST89E554", "TSST89e554x"},
    {"SST89E564", "TSST89e564x"},
    {"P89C51RX2XX", "TPhi89c51rx2xx1"},
    {"P89LPC932", "TP89lpc932"},
    {"DS89C4X0", "TDs89c4xx"},
    {"DS87C520", "TDs87c520x"},
    {"AT89S8253", "TAt89s8253x"},
    {"W79E82X", "TW79e82x1"},
    {"STC89", "TStc89x"},
    {"STC516X2", "TStc516x2ad"},
    {"SM894051", "TSm894051x"},
    {"SM59128", "TSm59128x"},
    {"SM59D04", "TSm59d04x"},
    {"TP2804", "TTp2804x"},
    {"TP2808", "TTp2808x"},
    {"STC12CX", "TStc12c5x1"},
    {"LPC901", "TLpc90x"},
    {"P89V51RD2", "TPhi89v51rd2x"},
    {"AT90S", "TAT90sx"},
    {"AT90S8515", "TAt90s8515x"},
    {"AT90S8515S", "TAt90s8515x_vela617"},
    {"AT90S8535", "TAt90s8535x"},
    {"AT90S2333", "TAt90s2333x"},
    {"ATTINY28", "TAtiny28x"},
    {"ATTINY1", "TAtiny1x"},
    {"ATTINY2", "TAtiny2x"},
    {"ATMEGAX", "TAtmegax"},
    {"ATMEGA48", "TAtmega48x"},
    {"ATMEGA163", "TAtmega163x"},
    {"ATMEGA162", "TAtmega162x"},
    {"ATMEGA161", "TAtmega161x"},
    {"AT90S2323", "TAt90s2323x"},
    {"AT90S2323HI", "TAt90s2323Hix"},
    {"ATTINY2313", "TAtiny2313x"},
    {"P16C84", "TP16c8x"},
    {"P16C54", "TP16c54x"},
    {"P16C57", "TP16c57x"},
    {"P16C61", "TP16c6x"},
    {"P12C508", "TP12c508x"},
    {"P16F87X", "TP16f87x"},
    {"P16F7X", "TP16f7x1"},
    {"P16F628", "TP16f628x"},
    {"PIC16FEE", "TP16fEEx"},
    {"PIC16F", "TP16fx"},
    {"PIC1687XA", "TP16f87xa1"},
    {"P16C505", "TP16c505x"},
    {"PIC12F", "TP12fxxx"},
    {"PIC16F630", "TP16f630x"},
    {"P16F628A", "TP16f628a1"},
    {"P18FXX2", "TP18fxx2"},
    {"P18CXXX", "TP18cxxx"},
    {"P17C4X", "TP17c4x"},
    {"P16CXXX", "TP16cxxx1"},
    {"PIC16F5X", "TP16f5x"},
    {"P12F508", "TP12f508x"},
    {"PIC12F6XX", "TP12f16f6xx1"},
    {"PIC16F5XX", "TP16f50x1"},
    {"P18F4XXX", "TP18f2xxx4xxx"},
    {"PIC16F882", "TP16f882n"},
    {"PIC30F", "TPic30fx"},
    {"MDT2000", "TMdt20xx"},
    {"MDT2051", "TMdt2051x"},
    {"EMC78P156E", "TEm78p156"},
    {"EMC78P447", "TEm78p447"},
    {"EMC78P451", "TEm78p451x"},
    {"CR80PX00", "TCr80px00x"},
    {"EMC78P153", "TEm78p153x"},
    {"EMC78P458", "TEm78p458x"},
    {"HTOTP", "THoltekOTP1"},
    {"SN8P1602", "TSn8p160x"},
    {"SN8P2602", "TSn8p260x"},
    {"MDT10P7X", "TMdtIspx"},
    {"MDT10P8PIN", "TMdtIsp8pin1"},
    {"P22V10", "TP22V10x"},
    {"GAL3M", "TGALx"},
    {"AMI22CV10", "TAmi22cv10x"},
    {"PALCEGAL", "TPalceGALx"}};

// FamilyKeyTable must match kFamilyKeys row by row and in order, and FamilyWindowClass must agree
// with it for every key. The count of distinct classes pins down how many keys share a window. The
// lookup compares letter case, and a key outside the table cannot be registered.
TEST(FamilyKeyTable, TheFullTable) {
  ASSERT_EQ(FamilyKeyTable().size(), kFamilyKeys.size());
  for (std::size_t i = 0; i < kFamilyKeys.size(); ++i) {
    EXPECT_EQ(FamilyKeyTable()[i].key, kFamilyKeys[i].first) << "row " << i;
    EXPECT_EQ(FamilyKeyTable()[i].windowClass, kFamilyKeys[i].second) << "row " << i;
    EXPECT_STREQ(FamilyWindowClass(kFamilyKeys[i].first), kFamilyKeys[i].second.c_str()) << kFamilyKeys[i].first;
  }
  std::set<std::string> classes;
  for (const auto& row : FamilyKeyTable()) classes.insert(row.windowClass);
  EXPECT_EQ(classes.size(), 146u);
  EXPECT_STREQ(FamilyWindowClass("P29EEX"), "TSst29eex");
  EXPECT_STREQ(FamilyWindowClass("SST29EE"), "TSst29eex");
  EXPECT_STREQ(FamilyWindowClass("AMD29f040"), "TAMD29f040x");
  EXPECT_EQ(FamilyWindowClass("amd29f040"), nullptr);
  EXPECT_FALSE(RegisterFamilyWindow("NOSUCHKEY", [] { return new StartCounter; }));
}

}  // namespace
