#pragma once
// TPalceGALx: the PALCE16V8H on the GAL window's template. Its rows go in
// over socket pins alone (address and fuses on pin 12, clocked on pin 11),
// with no bitstream of its own and no contact or current check. This window
// has no way to read a row back from the chip, so Read, Blank and Verify
// (buttons and Run items) are disabled rather than judging a stale buffer.
#include "families/pld/gal/Gal3w.h"

class TPalceGALx : public TGALx {
  Q_OBJECT
 public:
  explicit TPalceGALx(QWidget* parent = nullptr);
  ~TPalceGALx() override;

  void InitDeviceTable() override;
  void StartSession() override;

  void EnterPalceMode();
  void WritePalceRow(int row, int count);

 public slots:
  void EraseClick() override;
  void SecrityClick() override;
  void Button1Click() override;

 protected:
  long long ProgressMax() const override { return Terms() * Width(); }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  bool ContactCheck() override { return true; }
  bool SupplyCheck() override { return true; }
  void AfterBitstreamReload() override {}
  void EnterMode() override { EnterPalceMode(); }
  void WriteChipRow(int row, int count) override { WritePalceRow(row, count); }
  void ReadChipRow(int, int) override {}
  void RowProgress(int row) override { ShowProgress(Terms() * row); }
  const char* NoFuseWindowText() const override { return "必须打开*.JED文件才能执行写操作！"; }
};

extern TPalceGALx* PalceGALx;
