#pragma once
// TP16c505x: the one-time-programmable PIC16C505 in its 14-pin DIP (chip pin
// 1 on socket pin 27), as TP12c508x but with VCC before program mode, VPP
// after it with the VPP pin also driven high, one 100 us pulse, and seven
// configuration boxes that are ticked for a 0 bit.
#include "families/pic/pic12/Pic12Frame.h"

class TP16c505x : public TPic12TableFrame {
  Q_OBJECT
 public:
  explicit TP16c505x(QWidget* parent = nullptr);

  void StartSession() override;
  void InitDeviceTable() override;
  void ProgramWord(int word) override;

 protected:
  bool Guard(PicOp) override { return CheckSocket() != 0; }
  bool RunPrelude() override { return CheckSocket() != 0; }
  void AfterEntry(PicOp op) override;
  int BuildConfigWord() const override;
  void ShowConfigWord(int word) override;
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;

 private:
  std::array<QCheckBox*, 7> boxes_ = {};
};
