#pragma once
// TSt93sxx: 93S46, 93S56 and 93S66 Microwire EEPROMs (16-bit organisation),
// whose pin 6 must be high while a word is written and whose pin 7 opens the
// protect register; erase writes all ones, the write delay comes from "wrt=".
#include "families/memory/serial/microwire/MicrowireFrame.h"

class TSt93sxx : public TMicrowireFrame {
  Q_OBJECT
 public:
  explicit TSt93sxx(QWidget* parent = nullptr);
  void InitDeviceTable() override;

  QPushButton* Button2 = nullptr;  // "Protect" (never enabled)
  QPushButton* Button3 = nullptr;  // "Unprotect" (never enabled)
  QPushButton* Button4 = nullptr;  // "Erase"
  QPushButton* Button5 = nullptr;  // "Read Protect"
  int WriteDelayCount = 10;        // "wrt=" at the last start

  void WriteWord(int address, unsigned data) override;
  bool EnterProgramMode() override;

 public slots:
  void Button4Click();
  void Button5Click();

 protected:
  bool StartParameters() override;
  int WriteDelay() const override { return WriteDelayCount; }
  RunTable RunItems() override;
};
