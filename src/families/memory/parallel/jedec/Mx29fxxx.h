#pragma once
// TMx29fxxx1: MX29F010 to MX29F040 and the 29F001 to 29F008 boot-block parts;
// every 1 KB-aligned block is read back after it is programmed; sector
// unprotect with 12 V on A9 and OE#.
#include "families/memory/parallel/jedec/JedecFlashFrame.h"

class TMx29fxxx1 : public TJedecFlashFrame {
  Q_OBJECT
 public:
  explicit TMx29fxxx1(QWidget* parent = nullptr);
  ~TMx29fxxx1() override;

  QCheckBox* CheckBox5 = nullptr;        // "Unprotect" (Run item)
  QPushButton* UnProtectChip = nullptr;  // "Unprotect"

 public slots:
  void EraseClick() override;
  void UnProtectChipClick();

 protected:
  void ProgramSupplies() override;
  QString SessionCaption() const override;
  RunTable RunItems() override;
};

extern TMx29fxxx1* Mx29fxxx1;
