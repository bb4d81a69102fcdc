#pragma once
// TActrans25x: 25-series SPI flash with page program through "at25spi.bit":
// the chip-erase command per row, the erase time from the device list, the
// status register as the 25xxx EEPROM window has it, ID.
#include "families/memory/EngineMemoryFrame.h"

class QGroupBox;

class TActrans25x : public TEngineMemoryFrame {
  Q_OBJECT
 public:
  explicit TActrans25x(QWidget* parent = nullptr);
  void InitDeviceTable() override;

  QPushButton* Button5 = nullptr;  // "ID"
  QPushButton* Button3 = nullptr;  // "STATUS"
  QPushButton* Button2 = nullptr;  // "Pro Sta"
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
  QCheckBox* CheckBox6 = nullptr;      // "Erase"
  QCheckBox* CheckBox7 = nullptr;      // "Blank"

 public slots:
  void ReadRom() override;
  void VerifyClick() override;
  void WriteClick() override;
  void EraseClick() override;
  void BlankClick() override;
  void Button5Click();
  void Button3Click();
  void Button2Click();
  void Button4Click();

 protected:
  bool StartParameters() override;
  RunTable RunItems() override;
};
