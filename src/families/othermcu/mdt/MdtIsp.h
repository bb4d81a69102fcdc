#pragma once
// TMdtIspx: the MDT10P73, 10P74, 10P55, 10P56, 10P43, 10P41A1 and 10P53 in
// their in-system mode, each row on its own bitstream; seven option-box
// layouts by "cfg=".
#include "families/othermcu/mdt/MdtFrame.h"

class TMdtIspx : public TMdtIspFrame {
  Q_OBJECT
 public:
  explicit TMdtIspx(QWidget* parent = nullptr);

 protected:
  std::vector<MdtIspRow> Rows() const override;
  std::vector<MdtBoxLayout> Layouts() const override;
  int OptionBits() const override;
  void ShowOptionBits(int w) override;
  Placement PlacementOf(int row) const override;
};
