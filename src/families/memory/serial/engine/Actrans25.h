#pragma once
// TActrans25x: 25-series SPI flash with page program through "at25spi.bit":
// the chip-erase command per row, the erase time from the device list, the
// status register as the 25xxx EEPROM window has it, ID.
#include "families/memory/serial/engine/EngineMemoryFrame.h"

class TActrans25x : public TEngineMemoryFrame {
  Q_OBJECT
 public:
  explicit TActrans25x(QWidget* parent = nullptr);
  void InitDeviceTable() override;

  QCheckBox* CheckBox1 = nullptr;  // "Pro Sta" (Run does not read it)
  QCheckBox* CheckBox5 = nullptr;  // "Unprotect"

 public slots:
  void WriteClick() override;
  void EraseClick() override;
  void Button5Click() override;

 protected:
  bool StartParameters() override;
  RunTable RunItems() override;
};
