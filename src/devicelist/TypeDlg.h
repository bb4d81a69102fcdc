#pragma once
// TTypeDlg: the device-selection dialog ("Type"). It reads the device list of
// the connected model, offers class, manufacturer and device, copies the chosen
// entry's parameter text into DeviceParams and hands over to the family
// dispatcher. It also owns the parameter lookup DevParam and the parallel-chip
// manufacturer/device-code detection.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPointer>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"

class QLineEdit;
class QPushButton;

// The main window's controls that mirror the dialog's choice (quick class,
// manufacturer and device lists, the labels and the status panels). Any of
// them may be absent, or gone with the main window; the dialog then leaves it alone.
struct TMainMirror {
  QPointer<QWidget> Window;        // for placing the dialog
  QPointer<QComboBox> ComboBox1;   // manufacturers
  QPointer<QComboBox> ComboBox2;   // classes
  QPointer<QListWidget> ListBox1;  // the quick device list
  QPointer<QLabel> Label2;         // chosen device
  QPointer<QLabel> Label3;         // programmer
  QPointer<QLabel> Label4;         // adapter
  std::function<void(int panel, const QString& text)> SetStatusPanel;
  // The main window's start-up duties (buffer window, state file, last file),
  // run by the constructor before it fills the lists.
  std::function<void()> StartUpFiles;
};

// Parameter texts of the devices now listed; entry i belongs to row i.
extern std::vector<std::string> DeviceParamList;
// Manufacturers now listed.
extern int ManufacturerCount;

class TTypeDlg : public QDialog {
  Q_OBJECT
 public:
  // Finishes start-up: defaults, buffer window, state file, reload of the last
  // file, then shows itself and fills the lists.
  explicit TTypeDlg(QWidget* owner = nullptr, TMainMirror mirror = {});
  ~TTypeDlg() override;

  // --- published components -------------------------------------------------
  TRadioGroup* RadioGroup1 = nullptr;  // "Class"
  QListWidget* ListBox1 = nullptr;     // manufacturers
  QListWidget* ListBox2 = nullptr;     // devices
  QLineEdit* Edit2 = nullptr;          // search text
  QLineEdit* Edit1 = nullptr;          // detection result
  QPushButton* OKBtn = nullptr;        // "Yes"
  QPushButton* MFR = nullptr;          // "Detect"

  TMainMirror Mirror;

  // --- state ------------------------------------------------------------------
  int ClassNo = 3;
  std::string ClassCode = "MPU";
  std::string Manufacturer = "ATMEL";
  int ChosenClassIndex = 0;
  int ChosenManufacturerIndex = 0;
  int ChosenDeviceIndex = 0;
  unsigned char DetectedMfrCode = 0;
  unsigned char DetectedTypeCode = 0;
  std::FILE* DeviceListFile = nullptr;

  // --- interfaces --------------------------------------------------------------
  int OpenDeviceList();
  void FillManufacturers();
  void FillDevices();
  // Decimal value after the first occurrence of key (with its '=') in
  // DeviceParams; 0 when absent. The selection's DevParam under the system's name.
  static int DevParam(const char* key);
  // Turns DeviceParams into the selection globals and opens the entry's family window.
  void OpenFamilyForm();
  int ClassIndex() const { return RadioGroup1->ItemIndex(); }

  // The main window's quick controls: their handlers run these.
  void MainComboBox2Change();  // ComboBox2Change
  void MainComboBox1Change();  // ComboBox1Change
  void MainListChoose();       // List1OnDbClick, and Enter in List1KeyDown
  void MainIDClick();          // IDClick ("Detect MFG")
  void MainProgClick();        // ProgClick ("Run")

 public slots:
  void Radio1OnClick();
  void OnMouseUp();
  void OnKeyUp();
  void OnChange2();
  void OKBtnClick();
  void OnDblClick();
  void MFRClick();
  void FormClose();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildForm();
  void SetManufacturerBoxText(const std::string& text);
};

extern TTypeDlg* TypeDlg;

// What the dispatcher makes of a parameter text (exposed for the list checks).
struct ParsedParams {
  bool hasKey = false;  // false: the text has no blank
  std::string key;
  int row = 0;
  unsigned char id[4] = {};
};
ParsedParams ParseDeviceParams(const char* text);

// The adapter label of a parameter text and device title.
std::string AdapterLabel(const char* params, const std::string& title);

// Start values of the list state (DeviceParamList, ManufacturerCount) and no family windows; for tests.
void ResetDeviceListGlobals();
