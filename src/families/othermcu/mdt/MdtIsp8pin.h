#pragma once
// TMdtIsp8pin1: the MDT10P53 in its 8-pin wiring, with Chinese captions; the
// "OST(20ms/80ms)" field in bits 8-5 (and again in 12-9), two layouts by
// "cfg=", the supplies enabled on entry.
#include "families/othermcu/mdt/MdtFrame.h"

class TMdtIsp8pin1 : public TMdtIspFrame {
  Q_OBJECT
 public:
  explicit TMdtIsp8pin1(QWidget* parent = nullptr);

 protected:
  std::vector<MdtIspRow> Rows() const override;
  std::vector<MdtBoxLayout> Layouts() const override;
  int OptionBits() const override;
  void ShowOptionBits(int w) override;
  Placement PlacementOf(int row) const override;
};
