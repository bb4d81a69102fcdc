#pragma once
// TF640x: Intel-style command-set block flash (28F800/160/320/640 class), 8
// or 16 bits wide: block erase with status polling, word or byte program by
// the bitstream's command-set program, ID, a block-lock walk and the
// protection register, the density chosen by "mem=".
#include "families/memory/parallel/gen2/Gen2MemoryFrame.h"

class TF640x : public TGen2MemoryFrame {
  Q_OBJECT
 public:
  explicit TF640x(QWidget* parent = nullptr);
  ~TF640x() override;

  QCheckBox* CheckBox5 = nullptr;   // Run item "Status" (no step)
  QPushButton* Button2 = nullptr;   // "Lock"
  QPushButton* Button3 = nullptr;   // "Unlock" (no handler: disabled)
  QGroupBox* Status = nullptr;      // "Protection Register"
  QLineEdit* R1 = nullptr;
  QLineEdit* R2 = nullptr;
  QLineEdit* R3 = nullptr;
  QLineEdit* R4 = nullptr;
  QPushButton* Button4 = nullptr;   // "Read"
  QPushButton* Button6 = nullptr;   // "Write"
  QCheckBox* LockStatus = nullptr;  // "Lock"

  int EraseDelay = 0;  // "dly=": status-poll budget of a block, in units of 25 waits
  int OptionBits = 0;  // "oth=": bit 1 clear lock bits before erase and program, bit 2 show the register

  void InitDeviceTable() override;
  void StartSession() override;
  bool EnterProgramMode() override;
  // The timing value of "prt=" that the start sends with 0x44.
  static int TimingValue(int prt);
  void ProgramProtectionWord(int address, int value) override;

 public slots:
  void EraseClick() override;
  void Button1Click() override;
  void Button2Click();
  void Button4Click();
  void Button6Click();

 protected:
  bool ReadWindowParams() override;
  void StartSupplies() override;
  bool ReadChipId() override;
  bool ProgramOpening(int first) override;
  void ProgramStep(long long i, long long address, const unsigned char* bytes, bool secondByte) override;
  void ProgramClosing(long long address) override;
  bool RegisterWriteOpening() override;

 private:
  // Powers the chip and reads 512 bytes of the identifier space from an address.
  bool ReadIdentifier(int address);
  // Waits for the chip after an erase command; false when the status shows an error.
  bool WaitReady(long long address);
  // The walk of blocks: small blocks at both ends, `mainStep` between.
  template <typename Visit>
  void BlockWalkOf(int units, int mainStep, Visit visit);

  int ProgramVpp = 12000;  // mV: "vpv=" of the last start (absent: 12 V)
};

extern TF640x* F640x;
