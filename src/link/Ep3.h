#pragma once
// TEp3: the programmer connection window and the one hardware-control object
// `Ep3`. Its socket vocabulary (supplies, pins, controls, registers, ports,
// pauses) is the only way the rest of the program drives the socket.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// A label that marks a window as working on the virtual programmer (red,
// shown only when the program runs on it).
QLabel* NewVirtualProgrammerMark(QWidget* parent);

// Socket pins are numbered from 1 (0 = none); levels are millivolts.
class TEp3 : public QWidget {
  Q_OBJECT

 public:
  // The constructor runs the connection sequence; tests that drive an already
  // identified virtual programmer pass NoConnect and set the model themselves.
  enum ConnectMode { Connect, NoConnect };
  explicit TEp3(QWidget* owner = nullptr, ConnectMode mode = Connect);
  ~TEp3() override;

  // --- connection and identification ----------------------------------------
  std::int16_t Connected = 0;
  int ProgrammerModel = 0;  // 617, 3200, 3300, 3400, 3500, 3800, 3900, 5100, 5400; 0 = none
  int ConnectProgrammer();
  void ShowProgrammerId();

  // --- supplies and supply pins ---------------------------------------------
  void SetReg1B(int on);
  void SetVpp(int mv);
  void SetVcc(int mv);
  int SelectVppPin(int pin);
  int SelectVccPin(int pin);
  void SelectGndPin(int pin);
  void SelectClockPin(int pin);
  int SelectHvPin(int pin);
  void SetControl18(int value);
  void SetBusMode(int mode);
  void SetPinControl(int pin, int flag);
  void EnableSupplies(int on);
  void PowerOff();
  void ResetPinSetup();
  void InitSocket();

  // --- pauses (queued; the programmer waits as long before the next command) --
  static void Pause30us();  // a filler byte
  static void Pause50us();
  static void Pause100us();
  static void Pause1ms();
  static void Pause10ms();
  static void Pause100ms();

  // --- pins and ports ------------------------------------------------------
  void PinHigh(int pin);
  void PinLow(int pin);
  void SetAllPins(int level);
  int ReadPin(int pin);
  int QueryByte(int command);
  void WritePort(int port, int value);
  void WritePort2Pair(int a, int b);
  void ShiftOutBits(int value, int count);
  void ShiftInBits(int count);

  // --- current and contact measurement ---------------------------------------
  int ReadCurrentStatus();
  int CheckCurrent();
  void BeginContactMeasure();
  void EndContactMeasure();

  // --- USB power test (PowerTest.cpp) ------------------------------------------
  void RunPowerTest();      // the "USB Power" button's work, with its 3-second guard
  void PowerTestTable();    // models with the supply monitor (3400, 3500, 3900)
  void PowerTestConfirm();  // the other models

  // --- contact check and auto-run wait (ContactCheck.cpp) ---------------------
  // Mask bit i - 1 stands for socket pin i (1..48). Returns 1 when every mask
  // pin answers or no check is wanted, 2 when the user ignores bad pins, 0 on
  // no chip, bad contact in auto-run mode or Cancel (OpAbort := 1).
  int CheckPinContact(int gndPin, int arg2, int arg3, std::uint64_t mask);
  // 0 at once without "Auto run"; else 1 = next chip in place, 0 = Exit.
  int WaitAutoRun(int gndPin, int arg2, int arg3, std::uint64_t mask);
  int BadPinList[64] = {};  // silent mask pins of the last check, 0-terminated
  int BadPinCount = 0;
  int NoChipFlag = 0;  // 1: no mask pin but ground answered

  // --- kept for older family windows; they send nothing ----------------------
  void LegacyNop() {}
  int LegacyReadByte() { return 0; }
  void LegacyWriteByte(int) {}
  int LegacyCheck(int, int) { return 1; }
  void LegacyDelay(int) {}

  // --- published components of the connection window -------------------------
  QLabel* Label1 = nullptr;
  QPushButton* Button1 = nullptr;  // "Windows Version"
  QLineEdit* Edit4 = nullptr;      // status line
  QPushButton* type = nullptr;     // "Programmer"
  QPushButton* Button2 = nullptr;  // "USB Power"
  // Shown only on the virtual programmer, which the window marks as such.
  QLabel* VirtualMark = nullptr;

 public slots:
  void Button1Click();
  void typeClick();
  void Button2Click();

 private:
  void BuildWindow();
};

extern TEp3* Ep3;

// Free functions of the vocabulary.
void SetControl(int control, int value);  // flushes before and after
void SetRegister(int reg, int value);     // queued
void SetReg12(int line);
void SetReg12Flag(int line);
void SetReg1D(int value);
void SetReg1DFlag(int value);
void SelectAuxSupplyPin(int pin);
void SetPin(int level, int pin);

// FPGA bitstreams: the family's, the package's or the base file, by bare name.
void LoadBitstream(const std::string& name);

extern const char* const OutOfCurrentText;  // "Out of current!"
extern int LastVpp;                         // last level given to SetVpp (mV)
extern int SavedVpp;                        // level saved by BeginContactMeasure (mV)
extern unsigned char BitReverseTable[256];
extern char ProgrammerIdText[17];
extern unsigned char ProgrammerInfo[64];
extern std::string LastBitstreamPath;
// The bitstream the programmer's FPGA holds: the bare name of the last
// LoadBitstream that went out in full; empty when none has or the last failed.
extern std::string LoadedBitstream;
// The socket pins the last SelectVccPin and SelectVppPin put a supply on (0 = none).
extern int VccPinInUse;
extern int VppPinInUse;

// How the connection sequence reaches the USB driver and the device. Empty
// members call CheckUsbDriver, InstallUsbDriver and OpenProgrammerUsb; tests
// fill them to script what the driver answers.
struct UsbOpenCalls {
  std::function<int()> checkDriver;
  std::function<void()> installDriver;
  std::function<int()> openProgrammer;
};
extern UsbOpenCalls UsbOpen;

// Once the programmer has been unplugged (ProgrammerUnplugged): it counts as
// not connected and no bitstream is believed loaded. Runs on the GUI thread.
void NoteProgrammerUnplugged();

// The model a 64-byte identification reply names, 0 when none.
int ModelFromIdReply(const unsigned char* reply);

// True for the models that switch supplies with register 0x04 (3200, 3300, 3800).
inline bool UsesSupplyRegister(int model) { return model == 3200 || model == 3300 || model == 3800; }

// Contact measurement: leaves the six level bytes (pins 1..48) in UsbReply[0..5].
void MeasureContacts(int gndPin);
void MeasureContacts5100(int gndPin);

void ResetEp3Globals();
