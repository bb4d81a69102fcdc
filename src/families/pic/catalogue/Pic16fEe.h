#pragma once
// TP16fEEx: catalogue-driven 14-bit flash parts with data EEPROM (16F87x,
// 16F87/88, 16F81x and their kin), 0xF0 command form, four erase modes and a
// bulk erase for the parts without EEPROM, a programming-speed choice, the
// sixteen configuration boxes and the ".fee" option file.
#include "families/pic/catalogue/PicCatalogue.h"

class TP16fEEx : public TPicCatalogueFrame {
  Q_OBJECT
 public:
  explicit TP16fEEx(QWidget* parent = nullptr);
  ~TP16fEEx() override;

  void StartSession() override;
  void InitDeviceTable() override;
  void ProgramWord(int word) override;

 public slots:
  void EraseClick() override;

 protected:
  // The bulk erase of the parts without data EEPROM; false after a supply fault.
  bool BulkErase();
  // Package 8 repeats on the chip in the socket: no contact check, and Run
  // asks between passes instead of waiting for a swap.
  bool ContactCheck() override;
  std::uint64_t ContactMask() const override;
  PassOpener RunOpener() const override;
  const char* OptionFileExtension() const override { return ".fee"; }
};

extern TP16fEEx* P16fEEx;
