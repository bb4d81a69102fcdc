#pragma once
// TAMD29f040x: 5 V 29F flash in 32-pin DIP, programmed byte by byte with the
// JEDEC command cycles (AM29F256 to AM29F040, the 29F001/002/004 boot-block
// parts); chip erase, ID with 12 V on A9, and sector unprotect and protect
// for the entries that ask for it ("upr=").
#include <array>

#include "families/memory/parallel/JedecCommands.h"
#include "families/memory/parallel/ParallelMemoryFrame.h"

class TAMD29f040x : public TMemoryTableWindow<TParallelMemoryFrame, TParallelMemoryFrame::DeviceRecord, 20> {
  Q_OBJECT
 public:
  explicit TAMD29f040x(QWidget* parent = nullptr);
  ~TAMD29f040x() override;

  // The 32-pin JEDEC layout in the 40-pin socket.
  static constexpr std::array<int, 11> JedecAddressPins = jedec::AddressPins32;
  static constexpr int A9Pin = 30;

  QPushButton* UnProtectChip = nullptr;  // "Unprotect"
  QPushButton* Button2 = nullptr;        // "Protect"

  int UnprotectMode = 0;  // "upr=" at the last start

 public slots:
  void EraseClick() override;
  void MFGClick() override;
  void UnProtectChipClick();
  void Button2Click();

 protected:
  void ProgramByte(int address, unsigned char data) override;
  QString SessionCaption() const override { return QString(); }
  void FamilyOptions() override;

 private:
  // The unprotect sequence of UnprotectMode; false when the current check
  // failed on the way (the chip is then left alone).
  bool Unprotect();
};

extern TAMD29f040x* AMD29f040x;
