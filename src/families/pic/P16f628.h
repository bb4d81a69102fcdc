#pragma once
// TP16f628x: PIC16F627 and PIC16F628, 18-pin DIP, 0xF0 command form, data
// EEPROM, four erase modes, eight oscillator modes.
#include "families/pic/PicFrame.h"

class TP16f628x : public TPicTableFrame<3> {
  Q_OBJECT
 public:
  explicit TP16f628x(QWidget* parent = nullptr);
  ~TP16f628x() override;

  void StartSession() override;
  void InitDeviceTable() override;
  void ProgramWord(int word) override;

 public slots:
  void EraseClick() override { EraseByMode(); }

 protected:
  int BuildConfigWord() const override;
  void ShowConfigWord(int word) override;
};

extern TP16f628x* P16f628x;
