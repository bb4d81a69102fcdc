#pragma once
// TP29f640x: 29F and 29LV flash from 1 to 64 Mbit, 8 or 16 bits wide, one row
// per package and bus, the density chosen by "mem="; chip erase, program and
// ID as bus cycles of the row's bitstream, sector protection in three modes
// ("prt="), the temporary unprotect and the 128-bit protection register, the
// controls of each shown by "msk=".
#include "families/memory/parallel/gen2/Gen2MemoryFrame.h"

class TP29f640x : public TGen2MemoryFrame {
  Q_OBJECT
 public:
  explicit TP29f640x(QWidget* parent = nullptr);
  ~TP29f640x() override;

  // --- published components beyond the frame's ---------------------------------
  QCheckBox* CheckBox6 = nullptr;     // Run item "Unprotect"
  QCheckBox* CheckBox7 = nullptr;     // Run item "Protect"
  QCheckBox* CheckBox8 = nullptr;     // Run item "Pro Register"
  QGroupBox* TempUnprotect = nullptr; // "Protect mode"
  QCheckBox* CheckBox5 = nullptr;     // "temporality Unprotect"
  QPushButton* Protect = nullptr;     // "Protect"
  QPushButton* UnProtect = nullptr;   // "Unprotect"
  QGroupBox* Bit128 = nullptr;        // "Protection Register"
  QLineEdit* R1 = nullptr;
  QLineEdit* R2 = nullptr;
  QLineEdit* R3 = nullptr;
  QLineEdit* R4 = nullptr;
  QPushButton* Button4 = nullptr;     // "Read"
  QPushButton* Button6 = nullptr;     // "Write"
  QCheckBox* LockStatus = nullptr;    // "Lock"

  // --- device parameters of the last start --------------------------------------------
  int EraseDelay = 0;   // "dly=": 100 ms waits of the chip erase
  int CommandMode = 0;  // "cm3=": 3 selects the unlock addresses 0x555/0x2AA
  int ProtectMode = 0;  // "prt=": 1 in system, 2 high voltage, 3 by command
  int ProgramFill = 0;  // "ptw=": filler bytes after each program command
  int ControlMask = 0;  // "msk=": which protect controls are shown

  void InitDeviceTable() override;
  void StartSession() override;
  bool EnterProgramMode() override;

  // The sector walks and the command protect (protect 1, unprotect 0).
  void ProtectSectorsInSystem(int protect);
  void ProtectSectorsHighVoltage(int protect);
  void ProtectSectorsByCommand(int protect);
  void WriteUnlockWord555(int word);
  void WriteUnlockWord2AA(int word);
  void ProgramProtectionWord(int address, int value) override;

 public slots:
  void EraseClick() override;
  void Button1Click() override;
  void ProtectClick();
  void UnProtectClick();
  void Button4Click();
  void Button6Click();

 protected:
  bool ReadWindowParams() override;
  void StartSupplies() override;
  bool ReadChipId() override;
  bool SignatureCheckWanted() const override;
  void ProgramStep(long long i, long long address, const unsigned char* bytes, bool secondByte) override;
  void ProgramSupplies() override;
  RunTable RunItems() override;
  bool RegisterWriteOpening() override;

 private:
  bool TempUnprotectOn() const;
  void ShowProtectControls();
  // The Protect and Unprotect handlers (protect 1 or 0).
  void ProtectOrUnprotect(int protect);
  // The walk of modes 1 and 2 over the sectors of Edit2 to Edit3.
  void SectorWalk(int protect, bool highVoltage);
};

extern TP29f640x* P29f640x;
