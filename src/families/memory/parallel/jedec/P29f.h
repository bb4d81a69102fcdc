#pragma once
// TP29fxxx: 29F256 to 29F040 and the 29F001 to 29F008 boot-block parts, byte
// program with the JEDEC cycles; 12 V on device pin 1 (socket pin 5) during
// erase of the boot-block rows and, with "tmp=5", during program as well.
#include "families/memory/parallel/jedec/JedecFlashFrame.h"

class TP29fxxx : public TJedecFlashFrame {
  Q_OBJECT
 public:
  explicit TP29fxxx(QWidget* parent = nullptr);
  ~TP29fxxx() override;

  QPushButton* UnProtectChip = nullptr;  // "Unprotect"

 public slots:
  void EraseClick() override;
  void UnProtectChipClick();

 protected:
  void ProgramSupplies() override;
  RunTable RunItems() override;

 private:
  // "tmp=" is 5: the sector-unprotect voltage on device pin 1 during erase and program.
  static bool TemporaryUnprotect();
};

extern TP29fxxx* P29fxxx;
