#pragma once
// TP16f87x: PIC16F870 to PIC16F877, 28- and 40-pin DIP, 0xF0 command form,
// data EEPROM, four erase modes, eight configuration boxes.
#include "families/pic/PicFrame.h"

class TP16f87x : public TPicTableFrame<9> {
  Q_OBJECT
 public:
  explicit TP16f87x(QWidget* parent = nullptr);
  ~TP16f87x() override;

  void StartSession() override;
  void InitDeviceTable() override;
  void ProgramWord(int word) override;

 public slots:
  void EraseClick() override { EraseByMode(); }

 protected:
  int BuildConfigWord() const override;
  void ShowConfigWord(int word) override;
};

extern TP16f87x* P16f87x;
