#pragma once
// TP93x16: 93C46 to 93C86 in 16-bit organisation only, two buffer bytes per
// word, with a choice of supply voltage.
#include "families/memory/serial/microwire/MicrowireFrame.h"

class TRadioGroup;

class TP93x16 : public TMicrowireFrame {
  Q_OBJECT
 public:
  explicit TP93x16(QWidget* parent = nullptr);
  void InitDeviceTable() override;

  TRadioGroup* RadioGroup1 = nullptr;  // "Voltage": "5V", "3.3V", "2.5V"
  // VCC of each Voltage item.
  static constexpr int VoltageMv[3] = {5000, 3300, 2500};

 public slots:
  void RadioGroup1Click();

 protected:
  bool StartParameters() override;
};
