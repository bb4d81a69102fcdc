#pragma once
// TP16f87xa1: catalogue-driven 16F87xA parts, plain command form, erased
// with Chip Erase and programmed with begin/end programming, data EEPROM,
// the sixteen configuration boxes and the two-byte ".CON" file.
#include "families/pic/catalogue/PicCatalogue.h"

class TP16f87xa1 : public TPicCatalogueFrame {
  Q_OBJECT
 public:
  explicit TP16f87xa1(QWidget* parent = nullptr);
  ~TP16f87xa1() override;

  void StartSession() override;
  void InitDeviceTable() override;
  void ProgramWord(int word) override;

 public slots:
  void EraseClick() override;
  void WtConfigClick() override;

 protected:
  // Chip Erase after a load with the given command (2: code and data; 0: the
  // configuration too).
  void ChipErase(int loadCommand);
  void EeWriteLocation(int value) override;
};

extern TP16f87xa1* P16f87xa1;
