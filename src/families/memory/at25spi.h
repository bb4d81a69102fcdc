#pragma once
// TAt25spi1: 25xxx SPI serial EEPROMs (8- and 14-pin) through the serial
// engine of "at25spi.bit": read, verify, page program and the status
// register's block-protect and WPEN bits.
#include "families/memory/EngineMemoryFrame.h"

class QGroupBox;

class TAt25spi1 : public TEngineMemoryFrame {
  Q_OBJECT
 public:
  explicit TAt25spi1(QWidget* parent = nullptr);
  void InitDeviceTable() override;

  QPushButton* Button3 = nullptr;  // "Read Sta"
  QPushButton* Button2 = nullptr;  // "Pro Status"
  QPushButton* Button4 = nullptr;  // "Unprotect"
  QGroupBox* GroupBox1 = nullptr;  // "Status(Checked=1)"
  QCheckBox* CheckBox2 = nullptr;  // "BP0"
  QCheckBox* CheckBox3 = nullptr;  // "BP1"
  QCheckBox* CheckBox4 = nullptr;  // "WPEN"
  QGroupBox* GroupBox2 = nullptr;  // the Run group
  QCheckBox* CheckBoxWrite = nullptr;  // "Programe"
  QCheckBox* CheckBoxVer = nullptr;    // "Verify"
  QCheckBox* CheckBox1 = nullptr;      // "Pro Sta" (Run does not read it)
  QCheckBox* CheckBox5 = nullptr;      // "Unprotect"

  // The opcode (A8 in its bit 3 on a 512-byte chip) and one or two address
  // bytes, by the chip's size.
  void SendAddress(std::uint8_t opcode, long long address) override;

 public slots:
  void ReadRom() override;
  void VerifyClick() override;
  void WriteClick() override;
  void Button3Click();
  void Button2Click();
  void Button4Click();

 protected:
  bool StartParameters() override;
  bool SizeAddressable(int size) override;
  void StartStream() override { SendAddress(SpiOp::Read, 0); }
  RunTable RunItems() override;
};
