#pragma once
// TP18f2xxx4xxx: the PIC18F2xxx/4xxx parts, flash programmed through a write
// buffer of the entry's "wbs=" bytes, erase by 16-bit codes at 0x3C0005 and
// 0x3C0004, the data EEPROM written without an unlock and kept above the
// program image.
#include "families/pic/catalogue/pic18/Pic18Frame.h"

class TP18f2xxx4xxx : public TPic18Frame {
  Q_OBJECT
 public:
  explicit TP18f2xxx4xxx(QWidget* parent = nullptr);
  ~TP18f2xxx4xxx() override;

  void StartSession() override;

 public slots:
  void WriteClick() override;
  void EraseClick() override;
};

extern TP18f2xxx4xxx* P18f2xxx4xxx;
