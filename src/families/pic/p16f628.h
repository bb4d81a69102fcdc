#pragma once
// TP16f628x: PIC16F627 and PIC16F628, 18-pin DIP, 0xF0 command form, data
// EEPROM, four erase modes, eight oscillator modes.
#include "families/DeviceTable.h"
#include "families/pic/PicFrame.h"

class TP16f628x : public TPicFrame {
  Q_OBJECT
 public:
  explicit TP16f628x(QWidget* parent = nullptr);
  ~TP16f628x() override;

  DeviceTable<PicDeviceRow, 3> Devices;
  const PicDeviceRow& Row() const override { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return IsPicDevice(Devices, index); }
  int DeviceRowCount() const override { return 3; }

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
