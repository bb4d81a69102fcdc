#pragma once
// TAt25spi1: 25xxx SPI serial EEPROMs (8- and 14-pin) through the serial
// engine of "at25spi.bit": read, verify, page program and the status
// register's block-protect and WPEN bits.
#include "families/memory/serial/engine/EngineMemoryFrame.h"

class TAt25spi1 : public TEngineMemoryFrame {
  Q_OBJECT
 public:
  explicit TAt25spi1(QWidget* parent = nullptr);
  void InitDeviceTable() override;

  QCheckBox* CheckBox1 = nullptr;  // "Pro Sta" (Run does not read it)
  QCheckBox* CheckBox5 = nullptr;  // "Unprotect"

  // The opcode (A8 in its bit 3 on a 512-byte chip) and one or two address
  // bytes, by the chip's size.
  void SendAddress(std::uint8_t opcode, long long address) override;

 public slots:
  void WriteClick() override;

 protected:
  bool StartParameters() override;
  bool SizeAddressable(int size) override;
  RunTable RunItems() override;
};
