#pragma once
// TP16f87x: PIC16F870 to PIC16F877, 28- and 40-pin DIP, 0xF0 command form,
// data EEPROM, four erase modes, eight configuration boxes.
#include "families/DeviceTable.h"
#include "families/pic/PicFrame.h"

class TP16f87x : public TPicFrame {
  Q_OBJECT
 public:
  explicit TP16f87x(QWidget* parent = nullptr);
  ~TP16f87x() override;

  DeviceTable<PicDeviceRow, 9> Devices;
  const PicDeviceRow& Row() const override { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return IsPicDevice(Devices, index); }
  int DeviceRowCount() const override { return 9; }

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
