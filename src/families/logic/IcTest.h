#pragma once
// TICTestx: the logic-IC tester ("Test  IC (74,40,45)"). It loads the vector
// library of a series (74xx, 40xx, 45xx), drives each vector onto the socket
// through the three FPGA ports of "ictest.bit", reads the ports back and
// compares. "Test" checks the IC chosen in the list, "Search" tries the ICs of
// the library on the chip in the socket. A family window of the kit: its
// rows are the three series, its operations run under the kit's guard.
#include <string>

#include "families/kit/FamilyWindow.h"

// The library file of a series item; nullptr outside the three series.
const char* IcLibraryName(int seriesItem);

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TRadioGroup;

class TICTestx : public TFamilyWindow {
  Q_OBJECT

 public:
  static constexpr int LibraryBufferSize = 30000;
  static constexpr int MaxIcs = 1000;
  static constexpr int RecordHeaderSize = 7;
  static constexpr int VectorSize = 9;
  // Above this many queued bytes a test flushes before queueing more vectors.
  static constexpr int FlushThreshold = 61440;

  // One IC of the loaded library.
  struct IcEntry {
    unsigned char VccPin = 0;  // socket pin that gets VCC (27, 28, 29, 30, 32, 34; 0 = none)
    int RecordOffset = 0;      // offset of its record in LibraryBuffer
    int VectorCount = 0;
    int TypeNumber = 0;
    // A record the tester cannot run safely (a loop vector without two vectors
    // before it): it never passes and is never found.
    bool Bad = false;
  };

  explicit TICTestx(QWidget* owner = nullptr);
  ~TICTestx() override;

  // Takes the series from SelectedDeviceIndex, loads "ictest.bit" and the library.
  void StartSession() override;
  // The rows of the tester are its three series, 74xxx (row 0) included.
  int DeviceRowCount() const override { return 3; }
  int FirstDeviceRow() const override { return 0; }
  std::string DeviceRowName(int row) const override;
  bool DeviceRowFilled(int index) const override { return IcLibraryName(index) != nullptr; }
  // Loads a vector library (bare name, looked up in AppDir); 1 when it was read.
  int LoadVectorLibrary(const std::string& fileName);
  // Runs the vectors of an IC: 1 pass, 0 fail.
  int RunTest(int index);
  // Drives one vector and compares what comes back: 1 match, 0 mismatch.
  int RunVector(int recordOffset, int vectorIndex);
  // "74xx%02d", "40%02d" or "45%02d" of the IC's type number, by the series.
  QString IcName(int index) const;

  // --- window state ----------------------------------------------------------
  unsigned char LibraryBuffer[LibraryBufferSize];
  int LibrarySize = 0;           // bytes of the file read into LibraryBuffer
  IcEntry IcTable[MaxIcs + 1];   // one slot more: a trailing empty IC borrows from it
  int IcCount = 0;
  int SelectedIc = 0;
  int FoundCount = 0;
  int CurrentVccPin = 0;
  int VectorCounter = 0;

  // --- published components --------------------------------------------------
  TRadioGroup* RadioGroup1 = nullptr;  // "Type": "74xxx", "40xxx", "45xxx"
  QListWidget* ListBox1 = nullptr;   // the library's ICs
  QListWidget* ListBox2 = nullptr;   // the ICs a search found
  QLineEdit* Number = nullptr;       // the selected IC's name
  QComboBox* ComboBox1 = nullptr;    // test voltage
  QPushButton* Test1 = nullptr;      // "Test"
  QPushButton* Button1 = nullptr;    // "Search"
  QLabel* Label1 = nullptr;          // "Result:"
  QLabel* Label2 = nullptr;          // "Model："

 public slots:
  void Gr1OnClick();
  void LBox1OnClick();
  void Test1Click();
  void Button1Click();

 protected:
  long long ProgressMax() const override { return 0; }
  void AfterBitstreamReload() override;

 private:
  void BuildWindow();
  void ApplyTestVoltage();
};

// The tester window once the dispatcher has made it (nullptr before).
extern TICTestx* ICTestx;

// The supply voltage (mV) of a ComboBox1 entry; the initial text (-1) is 5.0 V.
int IcTestVoltageMv(int comboIndex);
// In-place preparation of one stored (non-loop) vector for the ports.
void PrepareIcVector(unsigned char* vector);

// Start values, for tests.
void ResetICTestGlobals();
