#pragma once
// TMdt2051x: the MDT2051 in parallel mode; "PRD" and "PUT" in bits 7-4, no
// clock burst when VPP comes on, 8 ms programming pulses, one pass of Run.
#include "families/othermcu/mdt/MdtFrame.h"

class TMdt2051x : public TMdtOtpTableFrame<2> {
  Q_OBJECT
 public:
  explicit TMdt2051x(QWidget* parent = nullptr);

  QCheckBox* CheckBox4 = nullptr;  // "PRD"
  QCheckBox* CheckBox5 = nullptr;  // "PUT"

  void ApplyVpp() override;

 protected:
  void InitDeviceTable() override;
  int ConfigFromControls() const override;
  void ShowConfigControls(int word) override;
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;
};
