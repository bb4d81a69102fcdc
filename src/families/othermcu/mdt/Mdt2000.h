#pragma once
// TMdt20xx: the MDT2005, MDT2010, MDT2015, MDT2020 and MDT2030 in parallel
// mode; "Osc delay" in bits 7-4, the programming pulse by "Speed", the
// chip-swap wait of auto-run on the 28-pin rows.
#include "families/othermcu/mdt/MdtFrame.h"

class QComboBox;

class TMdt20xx : public TMdtOtpTableFrame<6> {
  Q_OBJECT
 public:
  explicit TMdt20xx(QWidget* parent = nullptr);

  TRadioGroup* RadioGroup2 = nullptr;  // "Osc delay"
  QComboBox* Speed = nullptr;

  void ProgramPulse() override;

 protected:
  void InitDeviceTable() override;
  int ConfigFromControls() const override;
  void ShowConfigControls(int word) override;
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;
};
