/*
 * Tests the selection flow as a whole: the main form and the TTypeDlg that mirrors into it are
 * built over a small device list, and the main window's class box, manufacturer box and device
 * list drive the same selection as the dialog. Start writes four entries in two classes, registers
 * a window for P89C51 only, and creates both forms. The tests then check start-up filling, quick
 * choice from the main window, the run, do-again and detect buttons, restoring the last choice
 * from the state file, and start-up order.
 */
#include <QComboBox>
#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <cstring>

#include "app/MainForm.h"
#include "app/StateFile.h"
#include "buffer/DataBuffer.h"
#include "app/Startup.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"
#include "support/Fixture.h"

namespace {

using Strings = std::vector<std::string>;

// P89C51 family window that only counts how often its session was started.
class Started : public TFamilyForm {
 public:
  void StartSession() override { ++starts; }
  int starts = 0;
};

// Collects a list widget's item texts in order, so a whole list can be compared at once.
std::vector<std::string> Items(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

class MainSelectionTest : public test::BurnixTest {
 protected:
  // Writes a model-3900 list with three MPU entries from two manufacturers and one EPR entry. The
  // dialog is created after the main form because it is given MainForm's selection mirror.
  void Start() {
    WriteFile("device3900.lst",
              "MPU ATMEL AT89C51,P89C51 1\n"
              "MPU ATMEL AT89C52,P89C51 2\n"
              "MPU WINBOND W78E51,W7851 1\n"
              "EPR AMD AM27C010,P27 5 #01,0e,ff,ff\n");
    RegisterFamilyWindow("P89C51", [] { return new Started; });
    new TMainForm;
    new TTypeDlg(nullptr, MainForm->SelectionMirror());
  }
  Started* Window(const char* key) { return static_cast<Started*>(ExistingFamilyWindow(key)); }
};

// The dialog appears offset by 100,120 from the main window. The main window shows seven classes
// with MPU current and ATMEL first with its two devices, and no device is named yet.
TEST_F(MainSelectionTest, DialogFinishesStartUpAndFillsTheMainWindow) {
  Start();
  ASSERT_NE(TypeDlg, nullptr);
  EXPECT_TRUE(TypeDlg->isVisible());
  EXPECT_EQ(TypeDlg->pos(), MainForm->pos() + QPoint(100, 120));
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(MainForm->ComboBox2->count(), 7);
  EXPECT_EQ(MainForm->ComboBox2->currentText().toStdString(), "MPU");
  EXPECT_EQ(MainForm->ComboBox1->currentText().toStdString(), "ATMEL");
  EXPECT_EQ(Items(MainForm->ListBox1), (Strings{"AT89C51", "AT89C52"}));
  EXPECT_EQ(MainForm->Label2->text().toStdString(), "Type:");
}

// Choosing WINBOND lists only W78E51. Back on ATMEL, Return on the second row selects AT89C52,
// which fills the title, label and status panels and starts the P89C51 window on row 2 from
// "P89C51 2". Choosing class index 0 then switches the dialog to EPR.
TEST_F(MainSelectionTest, QuickChoiceFromTheMainWindow) {
  Start();
  MainForm->ComboBox1->setCurrentIndex(1);
  MainForm->ComboBox1Change();
  EXPECT_EQ(Items(MainForm->ListBox1), (Strings{"W78E51"}));
  MainForm->ComboBox1->setCurrentIndex(0);
  MainForm->ComboBox1Change();
  MainForm->ListBox1->setCurrentRow(1);
  MainForm->List1KeyDown(Qt::Key_Return);
  EXPECT_EQ(DeviceTitle, "ATMEL: AT89C52");
  EXPECT_EQ(MainForm->Label2->text().toStdString(), "Type:   ATMEL: AT89C52");
  EXPECT_EQ(MainForm->StatusPanel[1]->text().toStdString(), "ATMEL");
  EXPECT_EQ(MainForm->StatusPanel[2]->text().toStdString(), "AT89C52");
  ASSERT_NE(Window("P89C51"), nullptr);
  EXPECT_EQ(Window("P89C51")->starts, 1);
  EXPECT_EQ(SelectedDeviceIndex, 2);

  MainForm->ComboBox2->setCurrentIndex(0);
  MainForm->ComboBox2Change();
  EXPECT_EQ(TypeDlg->ClassCode, "EPR");
  EXPECT_EQ(Items(MainForm->ListBox1), (Strings{"AM27C010"}));
}

// With a row highlighted other than the one chosen by double click, ProgClick warns, moves the
// list back to row 1 and starts the chosen device again. BeforClick starts it once more, and ID
// detection refuses an MPU device.
TEST_F(MainSelectionTest, RunDoAgainAndDetect) {
  Start();
  MainForm->ListBox1->setCurrentRow(1);
  MainForm->List1OnDbClick();
  EXPECT_EQ(Window("P89C51")->starts, 1);
  MainForm->ListBox1->setCurrentRow(0);
  MainForm->ProgClick();
  EXPECT_EQ(dialogs.Texts(), (Strings{"Please double click!"}));
  EXPECT_EQ(MainForm->ListBox1->currentRow(), 1);
  EXPECT_EQ(Window("P89C51")->starts, 2);
  MainForm->BeforClick();
  EXPECT_EQ(Window("P89C51")->starts, 3);
  dialogs.Clear();
  MainForm->IDClick();
  EXPECT_EQ(dialogs.Texts(), (Strings{"Only EPROM/EEPROM(27xxx,28xxx,29xxx) can be detect!"}));
}

// The saved state for model 3900 names WINBOND's W78E51. At start, the parameters, manufacturer,
// label and both lists come back with that device selected.
TEST_F(MainSelectionTest, StartUpRestoresTheLastChoice) {
  ConnectProgrammer(3900);
  StateFileValues v;
  v.ClassIndex = 2;
  v.ClassCode = "MPU";
  v.Manufacturer = "WINBOND";
  v.DeviceTitle = "WINBOND: W78E51";
  v.SelectedDeviceName = "W78E51";
  v.DeviceParams = "W7851 1";
  v.FileName = "noname.bin";
  ASSERT_TRUE(SaveStateFile(appDir, 3900, v));
  Start();
  EXPECT_EQ(std::string(DeviceParams), "W7851 1");
  EXPECT_EQ(TypeDlg->Manufacturer, "WINBOND");
  EXPECT_EQ(MainForm->Label2->text().toStdString(), "Type:WINBOND: W78E51");
  EXPECT_EQ(Items(MainForm->ListBox1), (Strings{"W78E51"}));
  EXPECT_EQ(TypeDlg->ListBox2->currentItem()->text().toStdString(), "W78E51");
}

// The class restored from the state file is taken as a click takes it: the
// main window's class box, the class number and the lists follow it, also
// when "Do again" restores it over another class chosen meanwhile.
TEST_F(MainSelectionTest, TheRestoredClassIsTakenAsAClick) {
  ConnectProgrammer(3900);
  StateFileValues v;
  v.ClassIndex = 0;
  v.ClassCode = "EPR";
  v.Manufacturer = "AMD";
  v.DeviceTitle = "AMD: AM27C010";
  v.SelectedDeviceName = "AM27C010";
  v.DeviceParams = "P27 5 #01,0e,ff,ff";
  v.FileName = "noname.bin";
  ASSERT_TRUE(SaveStateFile(appDir, 3900, v));
  Start();
  EXPECT_EQ(TypeDlg->ClassIndex(), 0);
  EXPECT_EQ(MainForm->ComboBox2->currentText().toStdString(), "EPROM");

  MainForm->ComboBox2->setCurrentIndex(2);  // the user picks MPU
  MainForm->ComboBox2Change();
  ASSERT_EQ(TypeDlg->ClassIndex(), 2);
  // Do again restores the saved EPR choice over the MPU class picked meanwhile, so the class
  // index, number and code and the main window's box must all follow it.
  MainForm->BeforClick();
  EXPECT_EQ(TypeDlg->ClassIndex(), 0);
  EXPECT_EQ(TypeDlg->ClassNo, 1);
  EXPECT_EQ(TypeDlg->ClassCode, "EPR");
  EXPECT_EQ(MainForm->ComboBox2->currentIndex(), 0) << "the main window's class box disagrees with the dialog";
  EXPECT_EQ(Items(TypeDlg->ListBox1), (Strings{"AMD"}));
}

// The last file turned bad since it was used: start-up loads none of it, as
// a load from the menu, says which file it is, and the buffer keeps no name
// that is not its own.
TEST_F(MainSelectionTest, StartUpReloadOfAMalformedLastFileChangesNothing) {
  ConnectProgrammer(3900);
  const std::string bad = WriteFile("last.hex", ":0100000055AA\n:01000100\n:0100020066AA\n");
  StateFileValues v;
  v.ClassIndex = 2;
  v.ClassCode = "MPU";
  v.Manufacturer = "ATMEL";
  v.DeviceTitle = "ATMEL: AT89C51";
  v.SelectedDeviceName = "AT89C51";
  v.DeviceParams = "P89C51 1";
  v.FileName = bad;
  ASSERT_TRUE(SaveStateFile(appDir, 3900, v));
  // Filling the buffer with 0x33 makes any partial load visible: the first record's 0x55 must not
  // reach it.
  std::memset(DataBuffer, 0x33, DataBufferSize);
  Start();
  EXPECT_EQ(dialogs.Texts(), (Strings{bad + "\nBad format!\nLine 2\nNothing was loaded."}));
  EXPECT_NE(DataBuffer[0], 0x55);
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(FileWin->windowTitle().toStdString(), "noname.bin");
  EXPECT_EQ(MainForm->FileName, "noname.bin");

  // Mended, the same file loads at the next start.
  WriteFile("last.hex", ":0100000055AA\n:010002006697\n");
  v.FileName = bad;
  ASSERT_TRUE(SaveStateFile(appDir, 3900, v));
  dialogs.Clear();
  // Deleting and recreating the dialog repeats the start-up restore without rebuilding the main
  // form.
  delete TypeDlg;
  new TTypeDlg(nullptr, MainForm->SelectionMirror());
  EXPECT_EQ(dialogs.Texts(), Strings{});
  EXPECT_EQ(DataBuffer[0], 0x55);
  EXPECT_EQ(MainForm->FileName, bad);
}

TEST_F(MainSelectionTest, StartUpCreatesTheDialogAfterTheFillDialog) {
  UseShippedData();  // the pin-test bitstream the start-up self-test runs on
  WriteFile("device3900.lst", "MPU ATMEL AT89C51,P89C51 1\n");
  Attach(3900);
  RunStartup();
  // Position of a name in StartupOrder, or the list's size when the name is absent, so the
  // assertion below catches a dialog that was never created.
  const auto at = [](const char* name) {
    return std::find(StartupOrder.begin(), StartupOrder.end(), name) - StartupOrder.begin();
  };
  ASSERT_LT(at("TTypeDlg"), static_cast<long>(StartupOrder.size()));
  EXPECT_LT(at("TInputHexDlg"), at("TTypeDlg"));
  ASSERT_NE(TypeDlg, nullptr);
  EXPECT_EQ(Items(MainForm->ListBox1), (Strings{"AT89C51"}));
}

}  // namespace
