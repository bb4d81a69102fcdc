#pragma once
// TSst25xxx: SST 25-series SPI flash through "at25spi.bit": byte program
// with a write enable before every byte, chip erase, blank check, ID.
#include "families/memory/EngineMemoryFrame.h"

class QGroupBox;

class TSst25xxx : public TEngineMemoryFrame {
  Q_OBJECT
 public:
  explicit TSst25xxx(QWidget* parent = nullptr);
  void InitDeviceTable() override;

  QPushButton* Button5 = nullptr;  // "ID"
  // Disabled for good: the status register is cleared by Program and Erase.
  QPushButton* Button2 = nullptr;  // "Pro Sta"
  QPushButton* Button3 = nullptr;  // "Read Sta"
  QGroupBox* GroupBox1 = nullptr;  // "BP0", "BP1", "Status Protect"
  QGroupBox* GroupBox2 = nullptr;  // the Run group
  QCheckBox* CheckBoxWrite = nullptr;  // "Programe"
  QCheckBox* CheckBoxVer = nullptr;    // "Verify"
  QCheckBox* CheckBox6 = nullptr;      // "Erase"
  QCheckBox* CheckBox7 = nullptr;      // "Blank"

 public slots:
  void ReadRom() override;
  void VerifyClick() override;
  void WriteClick() override;
  void EraseClick() override;
  void BlankClick() override;
  void Button5Click();

 protected:
  RunTable RunItems() override;

 private:
  // EWSR, then WRSR 0: the block protection the chip powers up with is off.
  void ClearStatus();
};
