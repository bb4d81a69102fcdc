/*
 * Tests the production features the main window carries: the success counter that stamps the count
 * into the buffer, the settings menu opening the settings window on a chosen page, and the order
 * in which start-up builds the production windows. The fixture builds the main window first and
 * then calls CreateProductionWindows, so the counter and menu tests reach Setting1 and the other
 * windows through their globals. The start-up test builds everything through RunStartup and checks
 * that the link's queries follow the settings check boxes as they change.
 */
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include "app/MainForm.h"
#include "app/Startup.h"
#include "buffer/DataBuffer.h"
#include "link/AutoRunLink.h"
#include "link/LinkGlobals.h"
#include "link/ShowBadPin.h"
#include "support/Fixture.h"
#include "support/ModalScript.h"
#include "tools/AutoPro1.h"
#include "tools/Counter.h"
#include "tools/Setting1.h"

namespace {

// The production windows are created after the main window, so the main window's constructor has
// already run, including its fill of the buffer.
class MainFormProductionTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    new TMainForm;
    CreateProductionWindows();
  }
};

// With CheckBox1 ticked, each CountSuccess raises the counter by one. After two calls Edit1 reads
// "2" and byte 0xFFF holds 0x02. Byte 0x1000 changes from the 0xFF fill to 0x00. The four beeps
// are two for each counted success.
TEST_F(MainFormProductionTest, CountSuccessCountsAndStamps) {
  Setting1->CheckBox1->setChecked(true);
  std::fill(DataBuffer, DataBuffer + 0x2000, 0xFF);
  MainForm->CountSuccess();
  MainForm->CountSuccess();
  EXPECT_EQ(MainForm->Edit1->text().toStdString(), "2");
  EXPECT_EQ(DataBuffer[0xFFF], 0x02);
  EXPECT_EQ(DataBuffer[0x1000], 0x00);
  EXPECT_EQ(clock.beeps, 4);
}

TEST_F(MainFormProductionTest, CountSuccessAfterAFailedPassDoesNothing) {
  Setting1->CheckBox1->setChecked(true);
  // A non-zero OpAbort marks the last pass as failed. The counter, the buffer and the beeper all
  // stay untouched.
  OpAbort = 1;
  MainForm->CountSuccess();
  EXPECT_EQ(MainForm->Edit1->text().toStdString(), "0");
  EXPECT_EQ(DataBuffer[0xFFF], 0xFF);  // as the main window filled it
  EXPECT_EQ(clock.beeps, 0);
}

TEST_F(MainFormProductionTest, SettingsMenuOpensTheWindowOnItsPage) {
  std::vector<int> pages;
  // Runs once for each modal show: it checks the dialog is Setting1, records the page it opened
  // on, and closes it with Button1.
  auto note = [&](QDialog* d) {
    EXPECT_EQ(d, Setting1);
    pages.push_back(Setting1->PageControl1->currentIndex());
    Setting1->Button1->click();
  };
  // The script hands its handlers to the modal shows in order, so the first note belongs to N6 and
  // the second to N7.
  test::ModalScript script({note, note});
  MainForm->N6->trigger();  // "Message"
  MainForm->N7->trigger();  // "Other"
  EXPECT_EQ(pages, (std::vector<int>{TSetting1::PageIncrement, TSetting1::PageOther}));
}

// No fixture window here: start-up itself builds the main window and the production windows.
class ProductionStartupTest : public test::BurnixTest {};

// Position of a name in StartupOrder, or -1 when start-up never recorded it.
std::ptrdiff_t Index(const std::string& name) {
  auto it = std::find(StartupOrder.begin(), StartupOrder.end(), name);
  return it == StartupOrder.end() ? -1 : it - StartupOrder.begin();
}

TEST_F(ProductionStartupTest, WindowsTakeTheirPlacesAndTheLinkReadsTheSettings) {
  UseShippedData();  // the pin-test bitstream the start-up self-test runs on
  Attach(3900);
  RunStartup();
  // A missing first name gives -1 and would pass the comparison, so the ASSERT_NE checks on the
  // globals below confirm that each window exists.
  EXPECT_LT(Index("TInputHexDlg"), Index("TSetting1"));
  EXPECT_LT(Index("TSetting1"), Index("TAutoPro1"));
  EXPECT_LT(Index("TAutoPro1"), Index("TShowBadPin"));
  ASSERT_NE(Setting1, nullptr);
  ASSERT_NE(AutoPro1, nullptr);
  ASSERT_NE(ShowBadPin, nullptr);
  EXPECT_FALSE(AutoRunTicked());
  EXPECT_TRUE(DetectPinStatusTicked());
  // Flipping the boxes after start-up flips both answers at once, so the link reads the boxes on
  // each call and keeps no copy of them.
  Setting1->CheckBox3->setChecked(true);
  Setting1->CheckBox4->setChecked(false);
  EXPECT_TRUE(AutoRunTicked());
  EXPECT_FALSE(DetectPinStatusTicked());
}

}  // namespace
