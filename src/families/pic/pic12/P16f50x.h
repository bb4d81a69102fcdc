#pragma once
// TP16f50x1: 12-bit flash parts described by their device-list entries
// ("fla=", "dly=", "cfg=", "pkg=", "vcc="), worked as TP12f508x works the
// PIC12F508: sixteen configuration boxes named per entry, a fixed 2 ms pulse,
// the ground pin chosen once by the start.
#include "families/pic/pic12/Pic12Frame.h"

class TP16f50x1 : public TPic12Layer<TPicCatalogueFrame> {
  Q_OBJECT
 public:
  explicit TP16f50x1(QWidget* parent = nullptr);

  void StartSession() override;
  void InitDeviceTable() override;
  // The start selected GND; program mode gives 0x34, then VCC and VPP.
  void EnterProgramMode() override { StartThenSupplies(); }
  void ProgramWord(int word) override;
  // The default rows 1 to 3 (PIC12F508, PIC12F509, PIC12F510).
  bool DeviceRowFilled(int index) const override { return index >= 1 && index <= 3; }
  int DeviceRowCount() const override { return 4; }

 protected:
  bool Guard(PicOp op) override { return op == PicOp::Program || op == PicOp::Config || CheckSocket() != 0; }
  bool RunPrelude() override { return CheckSocket() != 0; }
  // Each pass opens with the chip-swap wait on the package's pins; the 8-pin
  // package, which has no contact mask, is still watched on its pins.
  PassOpener RunOpener() const override { return PassOpener::None; }
  bool PassPrelude() override;
  const char* OptionFileExtension() const override { return nullptr; }
};
