#pragma once
// TP16f7x1: PIC16F72 to PIC16F77 (flash, no data EEPROM), 28- and 40-pin DIP,
// 0xF0 command form with begin/end programming and one bulk erase.
#include "families/pic/PicFrame.h"

class TP16f7x1 : public TPicTableFrame<9> {
  Q_OBJECT
 public:
  explicit TP16f7x1(QWidget* parent = nullptr);
  ~TP16f7x1() override;

  void StartSession() override;
  void InitDeviceTable() override;
  void ProgramWord(int word) override;

 public slots:
  void EraseClick() override;

 protected:
  bool Guard(PicOp op) override { return op == PicOp::Config || CheckSignature(true) != 0; }
  int BuildConfigWord() const override;
  void ShowConfigWord(int word) override;
};

extern TP16f7x1* P16f7x1;
