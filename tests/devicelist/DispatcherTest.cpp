#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <climits>
#include <cstring>
#include <set>
#include <vector>

#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"
#include "support/Fixture.h"

namespace {

class StartCounter : public TFamilyForm {
 public:
  void StartSession() override {
    ++starts;
    rowAtStart = SelectedDeviceIndex;
    keyAtStart = FamilyKey;
    visibleAtStart = isVisible();
  }
  int starts = 0;
  int rowAtStart = -1;
  std::string keyAtStart;
  bool visibleAtStart = false;
};

std::vector<int> Ids() { return {ExpectedIdBytes[0], ExpectedIdBytes[1], ExpectedIdBytes[2], ExpectedIdBytes[3]}; }

class DispatcherTest : public test::BurnixTest {
 protected:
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
  void Dispatch(const std::string& params, const std::string& title = "") {
    SetDeviceParams(params);
    DeviceTitle = title;
    dlg->OpenFamilyForm();
  }
  StartCounter* Window(const std::string& key) { return static_cast<StartCounter*>(ExistingFamilyWindow(key)); }
  void Register(const std::string& key) {
    ASSERT_TRUE(RegisterFamilyWindow(key, [] { return new StartCounter; }));
  }

  QLabel label4;
  TMainMirror mirror;
  std::unique_ptr<TTypeDlg> dlg;
};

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
  EXPECT_LE((w->frameGeometry().center() - centre).manhattanLength(), 2)
      << "at " << w->frameGeometry().x() << "," << w->frameGeometry().y();
  EXPECT_GE(w->width(), w->sizeHint().width());
  EXPECT_GE(w->height(), w->sizeHint().height());
}

TEST_F(DispatcherTest, KeysAreComparedWithTheirLetterCase) {
  Register("P27");
  Dispatch("p27 5 #1e,51,ff,ff");
  EXPECT_EQ(Window("P27"), nullptr);
  EXPECT_EQ(FamilyKey, "p27");
  EXPECT_EQ(SelectedDeviceIndex, 5);
  EXPECT_EQ(Ids(), (std::vector<int>{0x1E, 0x51, 0xFF, 0xFF}));
  EXPECT_TRUE(dialogs.Texts().empty());
}

// A family the table knows but this version does not build says so, instead
// of doing nothing at all; the adapter label is still set.
TEST_F(DispatcherTest, KeyWithoutABuiltWindowSaysTheFamilyIsNotAvailable) {
  Dispatch("PW27 3", "WINBOND: W27E512 32PLCC");
  EXPECT_EQ(ExistingFamilyWindow("PW27"), nullptr);
  EXPECT_FALSE(FamilyWindowBuilt("PW27"));
  EXPECT_EQ(SelectedDeviceIndex, 3);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{NotBuiltFamilyText});
  EXPECT_EQ(label4.text().toStdString(), "ADX-GEN-32PLCC");
}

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

TEST_F(DispatcherTest, KeyAndBlankOnlyIsThePlaceholderRow) {
  Register("P27");
  Dispatch("P27 5");
  Dispatch("P27 ");
  EXPECT_EQ(SelectedDeviceIndex, 0);
}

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

struct IdCase {
  const char* params;
  std::vector<int> ids;
};

class DispatcherIdTest : public DispatcherTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(DispatcherIdTest, ShortOrOddFieldsNeverReadPastTheText) {
  std::memset(ExpectedIdBytes, 0x77, sizeof ExpectedIdBytes);
  Dispatch(GetParam().params);
  EXPECT_EQ(Ids(), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DispatcherIdTest,
    ::testing::Values(IdCase{"P27 5 #1E,51,Ff,fF", {0x1E, 0x51, 0xFF, 0xFF}},
                      IdCase{"P27 5 vcc=5000 #01,02,03,04 len=16", {1, 2, 3, 4}},
                      IdCase{"P27 5 #1e", {0x1E, 0, 0, 0}}, IdCase{"P27 5 #1e,51", {0x1E, 0x51, 0, 0}},
                      IdCase{"P27 5 #1e,51,f", {0x1E, 0x51, 0x0F, 0}}, IdCase{"P27 5 #", {0, 0, 0, 0}},
                      IdCase{"P27 5 #zz,51,ff,ff", {0, 0x51, 0xFF, 0xFF}},
                      IdCase{"P27 5 #1e,5", {0x1E, 5, 0, 0}}));

TEST_F(DispatcherTest, HashAtTheVeryEndOfAFullText) {
  std::string full = "P27 5 " + std::string(492, 'x') + "#";
  ASSERT_EQ(full.size(), 499u);
  std::memset(ExpectedIdBytes, 0x77, sizeof ExpectedIdBytes);
  Dispatch(full);
  EXPECT_EQ(Ids(), (std::vector<int>{0, 0, 0, 0}));
  // Even a text that fills the array without an end is read within it.
  std::memset(DeviceParams, 'x', sizeof DeviceParams);
  std::memcpy(DeviceParams, "P27 7 #1e", 9);
  DeviceParams[DeviceParamsSize - 1] = '#';
  dlg->OpenFamilyForm();
  EXPECT_EQ(SelectedDeviceIndex, 7);
  EXPECT_EQ(Ids(), (std::vector<int>{0x1E, 0, 0, 0}));
  EXPECT_EQ(TTypeDlg::DevParam("len="), 0);
}

struct LabelCase {
  const char* params;
  const char* title;
  const char* label;
};

class AdapterLabelTest : public DispatcherTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(AdapterLabelTest, AfterTheWindowStarted) {
  Register("P89C51");
  label4.setText("old");
  Dispatch(GetParam().params, GetParam().title);
  EXPECT_EQ(label4.text().toStdString(), GetParam().label);
}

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
                      LabelCase{"NOWINDOW 1", "X*P44", "ADX-GEN-44"}));

struct ParamCase {
  const char* params;
  const char* key;
  int value;
};

class DevParamTest : public ::testing::TestWithParam<ParamCase> {
 protected:
  void SetUp() override { ResetSelectionGlobals(); }
};

TEST_P(DevParamTest, FirstOccurrenceAnywhere) {
  SetDeviceParams(GetParam().params);
  EXPECT_EQ(TTypeDlg::DevParam(GetParam().key), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Params, DevParamTest,
                         ::testing::Values(ParamCase{"P2051 1 len=16 vcc=5000", "len=", 16},
                                           ParamCase{"P2051 1 len=16 vcc=5000", "vcc=", 5000},
                                           ParamCase{"P2051 1 vcc=5000", "len=", 0},
                                           ParamCase{"P2051 1 xlen=3 len=16", "len=", 3},
                                           ParamCase{"P2051 1 len=7 len=16", "len=", 7},
                                           ParamCase{"P2051 1 LEN=16", "len=", 0},
                                           ParamCase{"P2051 1 vpp=-5 x", "vpp=", -5},
                                           ParamCase{"P2051 1 dly=", "dly=", 0},
                                           ParamCase{"P2051 1 tmp=12ms", "tmp=", 12}));

TEST(FamilyKeyTable, TheFullTable) {
  EXPECT_EQ(FamilyKeyTable().size(), 148u);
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
