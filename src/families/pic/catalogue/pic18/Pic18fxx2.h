#pragma once
// TP18fxx2: the PIC18Fxx2 parts (18F242/252/442/452 and their kin), flash
// programmed through the 8-byte write buffer in single-panel mode, erase by
// the one-byte codes at 0x3C0004, the data EEPROM behind its EECON2 unlock.
#include "families/pic/catalogue/pic18/Pic18Frame.h"

class TP18fxx2 : public TPic18Frame {
  Q_OBJECT
 public:
  explicit TP18fxx2(QWidget* parent = nullptr);
  ~TP18fxx2() override;

  void StartSession() override;

 public slots:
  void WriteClick() override;
  void EraseClick() override;

 protected:
  bool Guard(PicOp op) override;
};

extern TP18fxx2* P18fxx2;
