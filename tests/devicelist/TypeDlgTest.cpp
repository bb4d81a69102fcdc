/*
 * Tests the device-type dialog against a small device list written to disk. Each test opens a
 * TTypeDlg on the fixture text and drives its lists, search box and class radio group, or the
 * main-window controls it mirrors. It then checks the lists, the global selection (DeviceParams,
 * DeviceTitle, SelectedDeviceIndex) and which registered family window was started. The fixture
 * hands the dialog test-owned combo boxes, a quick list and labels through a TMainMirror, and
 * records status-panel text in a map. Detection tests attach a simulated programmer holding a
 * parallel ID chip and compare the exact command stream sent.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <map>
#include <memory>

#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "sim/memory/ParallelIdChip.h"
#include "support/Fixture.h"

namespace {

// The lines starting with a blank, '-', '/' or '#', the empty line and "MPUNOBLANK" never appear
// in the expected lists. The "----------" device is a separator row whose parameters are listed as
// "---". The number after the family key becomes SelectedDeviceIndex, and "#1e,52,ff,ff" becomes
// the expected ID bytes.
const char* const FixtureList =
    "# a note\n"
    " MPU ATMEL INDENTED,P89C51 9\n"
    "-MPU ATMEL DASHED,P89C51 9\n"
    "/MPU ATMEL SLASHED,P89C51 9\n"
    "\n"
    "MPU ATMEL AT89C51,P89C51 1\n"
    "MPU ATMEL AT89C52,P89C51 2 #1e,52,ff,ff\n"
    "MPU WINBOND W78E51,W7851 1\n"
    "MPU ATMEL ----------\n"
    "MPU ATMEL AT89C2051 20PIN,P2051 1 len=16\n"
    "EPR AMD AM27C010,P27 5 #01,0e,ff,ff\n"
    "MPUNOBLANK\n"
    "MPU SST SST89C54 ATMEL SECOND,SST89C5X 1\n"
    "EEP AMD AM29F040,AMD29f040 1\n";

// Flattens the rows to std::string so whole lists compare with one EXPECT_EQ and print readably on
// failure.
std::vector<std::string> ListItems(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

std::vector<std::string> ListItems(const QComboBox* box) {
  std::vector<std::string> out;
  for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}

using Strings = std::vector<std::string>;

// A family window that records how it was started.
class RecordingWindow : public TFamilyForm {
 public:
  // Keeps how often the dispatcher started this window, which row was selected then and whether it
  // was visible, so tests can check the dispatch after the fact.
  void StartSession() override {
    ++starts;
    rowAtStart = SelectedDeviceIndex;
    visibleAtStart = isVisible();
  }
  // Reports a fixed ten device rows.
  int DeviceRowCount() const override { return 10; }
  int starts = 0;
  // -1 means StartSession has not run yet.
  int rowAtStart = -1;
  bool visibleAtStart = false;
};

class TypeDlgTest : public test::BurnixTest {
 protected:
  // The mirror must point at these widgets before Open builds the dialog, because the first test
  // reads combo1, combo2, quick and the labels straight after construction.
  void SetUp() override {
    BurnixTest::SetUp();
    mirror.ComboBox1 = &combo1;
    mirror.ComboBox2 = &combo2;
    mirror.ListBox1 = &quick;
    mirror.Label2 = &label2;
    mirror.Label3 = &label3;
    mirror.Label4 = &label4;
    // Panels are keyed by index; the tests read panel 2 (manufacturer) and panel 3 (device).
    mirror.SetStatusPanel = [this](int panel, const QString& text) { panels[panel] = text.toStdString(); };
  }
  void TearDown() override {
    // The dialog is destroyed before the base fixture's teardown runs.
    dlg.reset();
    BurnixTest::TearDown();
  }
  // The list file is written before construction, since the constructor already fills the lists
  // from it. The default name is the one read with no programmer identified, as
  // ListOfTheIdentifiedModel shows by contrast.
  TTypeDlg& Open(const std::string& list = FixtureList, const std::string& file = "device3900.lst") {
    WriteFile(file, list);
    dlg = std::make_unique<TTypeDlg>(nullptr, mirror);
    return *dlg;
  }
  // An ASSERT in a void helper only returns from the helper, so the calling test goes on after the
  // failure is recorded.
  void SelectDevice(const std::string& name) {
    const auto found = dlg->ListBox2->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << name;
    dlg->ListBox2->setCurrentItem(found.first());
  }
  // OnMouseUp is the call that refills ListBox2 and DeviceParamList for the newly current
  // manufacturer.
  void ChooseManufacturer(const std::string& name) {
    const auto found = dlg->ListBox1->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << name;
    dlg->ListBox1->setCurrentItem(found.first());
    dlg->OnMouseUp();
  }
  // The factory hands the dispatcher a new RecordingWindow under this key, so a later choice can
  // be checked through Window(key).
  void Register(const std::string& key) {
    ASSERT_TRUE(RegisterFamilyWindow(key, [] { return new RecordingWindow; }));
  }
  // The static_cast holds only for keys registered through Register.
  RecordingWindow* Window(const std::string& key) { return static_cast<RecordingWindow*>(ExistingFamilyWindow(key)); }

  QComboBox combo1, combo2;
  QListWidget quick;
  QLabel label2, label3, label4;
  std::map<int, std::string> panels;
  TMainMirror mirror;
  std::unique_ptr<TTypeDlg> dlg;
};

// Class index 2 is MPU in the seven-item radio group. Manufacturers keep the order in which they
// first appear in the file.
TEST_F(TypeDlgTest, StartsOnMpuWithManufacturersInOrderOfFirstLine) {
  auto& d = Open();
  EXPECT_EQ(d.ClassIndex(), 2);
  EXPECT_EQ(d.ClassCode, "MPU");
  EXPECT_EQ(ListItems(d.ListBox1), (Strings{"ATMEL", "WINBOND", "SST"}));
  EXPECT_EQ(ListItems(&combo1), (Strings{"ATMEL", "WINBOND", "SST"}));
  EXPECT_EQ(ManufacturerCount, 3);
  EXPECT_EQ(d.Manufacturer, "ATMEL");
  EXPECT_EQ(combo1.currentText().toStdString(), "ATMEL");
  EXPECT_EQ(ListItems(&combo2), (Strings{"EPROM", "FLASH/EE", "MPU", "Serial", "GAL", "SRAM", "TTL/CMOS"}));
  EXPECT_EQ(combo2.currentIndex(), 2);
  // Item 6 carries this label, and ClassWithoutDevices shows its class code is "TES".
  EXPECT_EQ(d.RadioGroup1->Item(6).toStdString(), "TTL/CMOS");
  // The second SST line names ATMEL between blanks: it is listed under ATMEL too.
  EXPECT_EQ(ListItems(d.ListBox2), (Strings{"AT89C51", "AT89C52", "----------", "AT89C2051 20PIN", "SST89C54 ATMEL SECOND"}));
  EXPECT_EQ(ListItems(&quick), ListItems(d.ListBox2));
  // The separator row keeps its place in the parameter list as "---", so parameter indices stay
  // aligned with the ListBox2 rows.
  EXPECT_EQ(DeviceParamList, (Strings{"P89C51 1", "P89C51 2 #1e,52,ff,ff", "---", "P2051 1 len=16", "SST89C5X 1"}));
  EXPECT_EQ(d.ListBox2->currentRow(), 0);
  EXPECT_EQ(std::string(DeviceParams), "P89C51 1");
  EXPECT_EQ(label2.text().toStdString(), "Type:");
  EXPECT_EQ(label3.text().toStdString(), "Programmer:");
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(TypeDlgTest, DeviceParamListFollowsTheManufacturer) {
  auto& d = Open();
  ChooseManufacturer("WINBOND");
  EXPECT_EQ(d.Manufacturer, "WINBOND");
  EXPECT_EQ(combo1.currentText().toStdString(), "WINBOND");
  EXPECT_EQ(ListItems(d.ListBox2), (Strings{"W78E51"}));
  EXPECT_EQ(DeviceParamList, (Strings{"W7851 1"}));
}

// AT89C52 is list row 1, while its parameter text ends in 2: the two indices checked below differ
// for that reason.
TEST_F(TypeDlgTest, ChooseSetsTheSelectionAndTheMainWindow) {
  auto& d = Open();
  Register("P89C51");
  SelectDevice("AT89C52");
  d.OKBtnClick();
  EXPECT_EQ(DeviceTitle, "ATMEL: AT89C52");
  EXPECT_EQ(label2.text().toStdString(), "Type:   ATMEL: AT89C52");
  EXPECT_EQ(panels[2], "ATMEL");
  EXPECT_EQ(panels[3], "AT89C52");
  EXPECT_EQ(std::string(DeviceParams), "P89C51 2 #1e,52,ff,ff");
  EXPECT_EQ(SelectedDeviceName, "AT89C52");
  EXPECT_EQ(d.ChosenDeviceIndex, 1);
  EXPECT_EQ(d.ChosenManufacturerIndex, 0);
  EXPECT_EQ(d.ChosenClassIndex, 2);
  EXPECT_EQ(quick.currentRow(), 1);
  // ... and the dispatcher ran on it.
  EXPECT_EQ(FamilyKey, "P89C51");
  // The trailing number of "P89C51 2" is used here, not the list row (1).
  EXPECT_EQ(SelectedDeviceIndex, 2);
  EXPECT_EQ((std::vector<int>{ExpectedIdBytes[0], ExpectedIdBytes[1], ExpectedIdBytes[2], ExpectedIdBytes[3]}),
            (std::vector<int>{0x1e, 0x52, 0xff, 0xff}));
  ASSERT_NE(Window("P89C51"), nullptr);
  EXPECT_EQ(Window("P89C51")->starts, 1);
  // A successful choice also hides the dialog and leaves no device list file open.
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.DeviceListFile, nullptr);
}

// The 499 'z' fill shows the whole parameter buffer is zeroed on choosing. Without that, the tail
// of the old text would follow the new 8-character "P89C51 1".
TEST_F(TypeDlgTest, ChoosingClearsTheWholeParameterText) {
  auto& d = Open();
  SetDeviceParams(std::string(499, 'z'));
  SelectDevice("AT89C51");
  d.OKBtnClick();
  EXPECT_EQ(std::string(DeviceParams), "P89C51 1");
  for (int i = 8; i < DeviceParamsSize; ++i) ASSERT_EQ(DeviceParams[i], 0) << i;
}

// A separator row leaves the title, the parameters of the initially selected first row and the
// selected name untouched.
TEST_F(TypeDlgTest, SeparatorRowIsRefused) {
  auto& d = Open();
  DeviceTitle = "before";
  SelectDevice("----------");
  d.OKBtnClick();
  EXPECT_EQ(DeviceTitle, "before");
  EXPECT_EQ(std::string(DeviceParams), "P89C51 1");
  EXPECT_EQ(SelectedDeviceName, "");
  EXPECT_TRUE(label2.text().toStdString() == "Type:");
}

TEST_F(TypeDlgTest, NoRowSelectedDoesNothing) {
  auto& d = Open();
  d.ListBox2->clearSelection();
  DeviceTitle = "before";
  d.OKBtnClick();
  EXPECT_EQ(DeviceTitle, "before");
}

// Matching ignores case: "c2051" finds "AT89C2051 20PIN" and "winbond" finds the manufacturer.
// Only the manufacturers holding a match are listed.
TEST_F(TypeDlgTest, SearchListsMatchingManufacturersAndDevices) {
  auto& d = Open();
  d.Edit2->setText("c2051");
  d.OnChange2();
  EXPECT_EQ(ListItems(d.ListBox1), (Strings{"ATMEL"}));
  EXPECT_EQ(ListItems(d.ListBox2), (Strings{"AT89C2051 20PIN"}));
  EXPECT_EQ(DeviceParamList, (Strings{"P2051 1 len=16"}));

  d.Edit2->setText("winbond");
  d.OnChange2();
  EXPECT_EQ(ListItems(d.ListBox1), (Strings{"WINBOND"}));
  EXPECT_EQ(d.Manufacturer, "WINBOND");
  EXPECT_EQ(combo1.currentText().toStdString(), "WINBOND");
  EXPECT_EQ(ListItems(d.ListBox2), (Strings{"W78E51"}));

  // The class code is part of the searched text; the parameters are not.
  d.Edit2->setText("mpu");
  d.OnChange2();
  EXPECT_EQ(ListItems(d.ListBox1), (Strings{"ATMEL", "WINBOND", "SST"}));
  // "len=" occurs only in a parameter text, so nothing is found and the dialog list and the quick
  // list are both emptied.
  d.Edit2->setText("len=");
  d.OnChange2();
  EXPECT_TRUE(ListItems(d.ListBox1).empty());
  EXPECT_TRUE(ListItems(d.ListBox2).empty());
  EXPECT_TRUE(ListItems(&quick).empty());
}

// ATMEL has no EPR device, so the dialog falls back to the class's first manufacturer. ClassNo
// counts from 1 while the radio index counts from 0.
TEST_F(TypeDlgTest, ClassWithoutTheManufacturerTakesItsFirst) {
  auto& d = Open();
  d.RadioGroup1->SetItemIndex(0);
  d.Radio1OnClick();
  EXPECT_EQ(d.ClassCode, "EPR");
  EXPECT_EQ(d.ClassNo, 1);
  EXPECT_EQ(combo2.currentIndex(), 0);
  EXPECT_EQ(ListItems(d.ListBox1), (Strings{"AMD"}));
  EXPECT_EQ(d.Manufacturer, "AMD");
  EXPECT_EQ(ListItems(d.ListBox2), (Strings{"AM27C010"}));
}

TEST_F(TypeDlgTest, ClassWithoutDevicesClearsBothListsAndYesDoesNothing) {
  auto& d = Open();
  d.RadioGroup1->SetItemIndex(6);
  d.Radio1OnClick();
  EXPECT_EQ(d.ClassCode, "TES");
  EXPECT_TRUE(ListItems(d.ListBox2).empty());
  EXPECT_TRUE(ListItems(&quick).empty());
  d.OKBtnClick();
  EXPECT_EQ(DeviceTitle, "");
}

// After a choice, refilling reselects the chosen device (row 3) even though the current row was
// moved to 0 in between.
TEST_F(TypeDlgTest, RefillSelectsTheLastChosenDevice) {
  auto& d = Open();
  SelectDevice("AT89C2051 20PIN");
  d.OKBtnClick();
  d.ListBox2->setCurrentRow(0);
  d.FillManufacturers();
  EXPECT_EQ(d.ListBox2->currentItem()->text().toStdString(), "AT89C2051 20PIN");
  EXPECT_EQ(quick.currentRow(), 3);
}

// Changing the main class combo refills the main manufacturer combo and the quick list. Changing
// the manufacturer combo moves the dialog's ListBox1 to match.
TEST_F(TypeDlgTest, MainWindowQuickControls) {
  auto& d = Open();
  combo2.setCurrentIndex(1);
  d.MainComboBox2Change();
  EXPECT_EQ(d.ClassIndex(), 1);
  EXPECT_EQ(d.ClassCode, "EEP");
  EXPECT_EQ(ListItems(&combo1), (Strings{"AMD"}));
  EXPECT_EQ(ListItems(&quick), (Strings{"AM29F040"}));

  combo2.setCurrentIndex(2);
  d.MainComboBox2Change();
  combo1.setCurrentIndex(1);
  d.MainComboBox1Change();
  EXPECT_EQ(d.Manufacturer, "WINBOND");
  EXPECT_EQ(d.ListBox1->currentRow(), 1);
  EXPECT_EQ(ListItems(&quick), (Strings{"W78E51"}));

  Register("W7851");
  quick.setCurrentRow(0);
  d.MainListChoose();
  EXPECT_EQ(DeviceTitle, "WINBOND: W78E51");
  EXPECT_EQ(std::string(DeviceParams), "W7851 1");
  ASSERT_NE(Window("W7851"), nullptr);
  EXPECT_EQ(Window("W7851")->starts, 1);
}

// The quick list is on row 3 but the dialog's device is row 1. Running then warns, moves the quick
// list back to row 1 and still dispatches the dialog's device, so the window starts a second time.
TEST_F(TypeDlgTest, RunWithAnotherQuickRowOpensTheDialogsDevice) {
  auto& d = Open();
  Register("P89C51");
  SelectDevice("AT89C52");
  d.OKBtnClick();
  quick.setCurrentRow(3);
  d.ListBox2->setCurrentRow(1);
  d.MainProgClick();
  EXPECT_EQ(dialogs.Texts(), (Strings{"Please double click!"}));
  EXPECT_EQ(quick.currentRow(), 1);
  EXPECT_EQ(SelectedDeviceIndex, 2);
  EXPECT_EQ(Window("P89C51")->starts, 2);

  dialogs.Clear();
  d.MainProgClick();
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(Window("P89C51")->starts, 3);
}

// With no list file, the dialog reports the missing file on construction and again on every
// refill, such as a class change.
TEST_F(TypeDlgTest, MissingListIsReportedAtEveryFilling) {
  TTypeDlg d(nullptr, mirror);
  EXPECT_EQ(dialogs.Texts(), (Strings{"No DEVICE.LST"}));
  EXPECT_EQ(d.ListBox1->count(), 0);
  EXPECT_EQ(label2.text().toStdString(), "Type:");
  d.RadioGroup1->SetItemIndex(0);
  d.Radio1OnClick();
  EXPECT_EQ(dialogs.Texts(), (Strings{"No DEVICE.LST", "No DEVICE.LST"}));
  // The restored parameter text can still be dispatched.
  Register("P89C51");
  d.MainProgClick();
  EXPECT_EQ(Window("P89C51")->starts, 1);
}

// With a model 617 identified, device617.lst is read and the ATMEL-only list appears instead of
// device3900.lst. The programmer label shows the identification text.
TEST_F(TypeDlgTest, ListOfTheIdentifiedModel) {
  ConnectProgrammer(617);
  std::strcpy(ProgrammerIdText, "VELA617");
  WriteFile("device3900.lst", "MPU OTHER X,P89C51 1\n");
  auto& d = Open("MPU ATMEL AT89C51,P89C51 1\n", "device617.lst");
  EXPECT_EQ(ListItems(d.ListBox1), (Strings{"ATMEL"}));
  EXPECT_EQ(label3.text().toStdString(), "Programmer:VELA617");
}

// Two names share their first 40 characters and differ only in a 41st, yet each still selects only
// its own devices.
TEST_F(TypeDlgTest, LongManufacturerNamesStayApart) {
  const std::string a(40, 'A');
  const std::string b = std::string(40, 'A') + "B";
  std::string list = "MPU " + a + " FIRST,P89C51 1\n" + "MPU " + b + " SECOND,P89C51 2\n";
  auto& d = Open(list);
  EXPECT_EQ(ListItems(d.ListBox1), (Strings{a, b}));
  ChooseManufacturer(b);
  EXPECT_EQ(ListItems(d.ListBox2), (Strings{"SECOND"}));
  ChooseManufacturer(a);
  EXPECT_EQ(ListItems(d.ListBox2), (Strings{"FIRST"}));
}

// 700 rows of one manufacturer are all listed and kept. DEV650 carries "P89C51 650", so the
// dispatched index is 650.
TEST_F(TypeDlgTest, ManyDevicesOfOneManufacturer) {
  std::string list;
  for (int i = 1; i <= 700; ++i) list += "MPU ATMEL DEV" + std::to_string(i) + ",P89C51 " + std::to_string(i) + "\n";
  auto& d = Open(list);
  ASSERT_EQ(d.ListBox2->count(), 700);
  ASSERT_EQ(DeviceParamList.size(), 700u);
  Register("P89C51");
  SelectDevice("DEV650");
  d.OKBtnClick();
  EXPECT_EQ(std::string(DeviceParams), "P89C51 650");
  EXPECT_EQ(SelectedDeviceIndex, 650);
}

// The first line is padded to exactly 499 characters, and "MPU EVIL TAIL" starts at character 500
// of the same line. Only the first 499 are kept, and the remainder is not read as a new entry. The
// parameters then run from after the 15 characters of "MPU ATMEL LONG," to the cut: 499 - 15 =
// 484.
TEST_F(TypeDlgTest, OverlongLineIsCutAndItsTailNeverListed) {
  std::string first = "MPU ATMEL LONG,P89C51 1 ";
  first += std::string(499 - first.size(), 'x');
  first += "MPU EVIL TAIL,P89C51 2";  // from character 500 on, still the same line
  auto& d = Open(first + "\nMPU ATMEL SHORT,P89C51 3\n");
  EXPECT_EQ(ListItems(d.ListBox1), (Strings{"ATMEL"}));
  EXPECT_EQ(ListItems(d.ListBox2), (Strings{"LONG", "SHORT"}));
  SelectDevice("LONG");
  d.OKBtnClick();
  EXPECT_EQ(std::strlen(DeviceParams), 499u - 15u);
}

// --- detection of parallel chips ----------------------------------------------

Strings DetectionStream() {
  // These are the expected command texts in send order, compared exactly with what the simulated
  // programmer recorded.
  Strings s = {"0e 16 14 00", "09 14", "0e 12 00 00", "1b", "0e 12 7d 00", "1b", "1b"};
  for (int pin = 1; pin <= 40; ++pin) {
    char t[8];
    // One entry per pin 1 to 40, in two-digit lowercase hex.
    std::snprintf(t, sizeof t, "09 %02x", pin);
    s.push_back(t);
  }
  for (const char* c : {"08 05", "08 07", "08 24", "0e 15 24 00", "1b", "08 24", "0e 19 0c 00", "12 ff",
                        "0e 14 1e 00", "09 10", "03", "08 10", "03", "09 10", "08 0f", "03", "07", "0e 14 00 00",
                        "0e 15 00 00"})
    s.push_back(c);
  return s;
}

// The class is switched to index 0 (EPR) first, since detection refuses the MPU class the dialog
// starts on. The trace is cleared so only MFRClick's commands are compared.
TEST_F(TypeDlgTest, DetectReadsManufacturerAndDeviceCode) {
  auto& box = ConnectProgrammer(3900);
  box.Insert(std::make_shared<sim::ParallelIdChip>(0x01, 0xA4));
  auto& d = Open();
  d.RadioGroup1->SetItemIndex(0);
  d.Radio1OnClick();
  box.ClearTrace();
  d.MFRClick();
  EXPECT_EQ(box.CommandTexts(), DetectionStream());
  // The codes are shown as two lowercase hex bytes joined by a comma.
  EXPECT_EQ(d.Edit1->text().toStdString(), "01,a4");
  EXPECT_EQ(d.DetectedMfrCode, 0x01);
  EXPECT_EQ(d.DetectedTypeCode, 0xA4);
  EXPECT_EQ(box.VppMv(), 12500);  // the level stays; only the pins are released
  EXPECT_EQ(box.VppPin(), 0);
  EXPECT_EQ(box.VccPin(), 0);
}

// MainIDClick runs the same detection from the main window and also reports both codes in a
// message.
TEST_F(TypeDlgTest, DetectMfgShowsTheCodes) {
  auto& box = ConnectProgrammer(3900);
  box.Insert(std::make_shared<sim::ParallelIdChip>(0xBF, 0x07));
  auto& d = Open();
  d.RadioGroup1->SetItemIndex(1);
  d.Radio1OnClick();
  d.MainIDClick();
  EXPECT_EQ(dialogs.Texts(), (Strings{"MFG = bf,    Type = 07"}));
  EXPECT_EQ(d.Edit1->text().toStdString(), "bf,07");
}

// In class MPU, MFRClick clears Edit1 and MainIDClick only shows the refusal. Neither sends a
// command.
TEST_F(TypeDlgTest, DetectOnlyForParallelMemoriesWithAProgrammer) {
  auto& box = ConnectProgrammer(3900);
  box.Insert(std::make_shared<sim::ParallelIdChip>(0x01, 0xA4));
  auto& d = Open();
  d.Edit1->setText("old");
  box.ClearTrace();
  d.MFRClick();  // class MPU
  EXPECT_EQ(d.Edit1->text().toStdString(), "");
  d.MainIDClick();
  EXPECT_EQ(dialogs.Texts(), (Strings{"Only EPROM/EEPROM(27xxx,28xxx,29xxx) can be detect!"}));
  EXPECT_TRUE(box.CommandTexts().empty());

  // With the programmer marked as not connected, even the EPROM class sends nothing and leaves
  // Edit1 empty.
  Ep3->Connected = 0;
  d.RadioGroup1->SetItemIndex(0);
  d.Radio1OnClick();
  box.ClearTrace();
  d.MFRClick();
  EXPECT_EQ(d.Edit1->text().toStdString(), "");
  EXPECT_TRUE(box.CommandTexts().empty());
}

}  // namespace
