#pragma once
// TP16fx: catalogue-driven 14-bit flash parts without data EEPROM (16F7x,
// 16F7x7, 16F716), 0xF0 command form, one bulk erase, a second configuration
// word at 0x2008 with its three boxes where "cf2=" names its captions.
#include "families/pic/catalogue/PicCatalogue.h"

class TP16fx : public TPicCatalogueFrame {
  Q_OBJECT
 public:
  explicit TP16fx(QWidget* parent = nullptr);
  ~TP16fx() override;

  // The second configuration word (0x2008) and its caption row (0: not used).
  int ConfigWord2 = 0x3FFF;
  int Config2Names = 0;
  QCheckBox* CheckBox17 = nullptr;  // bits 0, 1 and 6 of ConfigWord2, ticked = 0
  QCheckBox* CheckBox18 = nullptr;
  QCheckBox* CheckBox19 = nullptr;

  void StartSession() override;
  void InitDeviceTable() override;
  void ProgramWord(int word) override;

 public slots:
  void EraseClick() override;
  void RdConfigClick() override;
  void WtConfigClick() override;

 protected:
  bool Guard(PicOp op) override;
  bool PassPrelude() override { return CheckSignature(true) != 0; }
  void ConfigWordBuilt() override;
  void ShowConfigWord(int word) override;
  QString ConfigWordText() const override;
};

extern TP16fx* P16fx;
