#pragma once
// TP16f5x: the flash PIC16F5x in 18- and 28-pin DIPs, described by their
// device-list entries, on the 12-bit layer with the 0xF0 command form, the
// serial lines routed after VPP, a device-ID check before every operation but
// the configuration write, 16-word read blocks and a bulk erase of its own.
#include "families/pic/pic12/Pic12Frame.h"

class TP16f5x : public TPic12Layer<TPicCatalogueFrame> {
  Q_OBJECT
 public:
  explicit TP16f5x(QWidget* parent = nullptr);

  void StartSession() override;
  void InitDeviceTable() override;
  void ProgramWord(int word) override;

  void EraseClick() override;
  void RdConfigClick() override;
  void WtConfigClick() override;

 protected:
  bool Guard(PicOp) override { return CheckSignature(true) != 0; }
  bool PassPrelude() override { return CheckSignature(true) != 0; }
  void AfterEntry(PicOp op) override;
  int BuildConfigWord() const override;
  void ShowConfigWord(int word) override;
};
