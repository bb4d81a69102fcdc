#pragma once
// TAt89c51rd2x: the 89C51RA2 to RD2 as Atmel's parts want them: 4.5 V on EA
// and the key byte at every power-up, an erase that loads a page of 0xFF
// first, eight HSB bits written through the row load, six extra-row bytes,
// and two commit pulses per page.
#include "families/mcs51/rd2/Rd2Frame.h"

class TAt89c51rd2x : public TRd2Frame {
  Q_OBJECT
 public:
  explicit TAt89c51rd2x(QWidget* parent = nullptr);
  ~TAt89c51rd2x() override;

  // Read Secu's pattern: P2.6 0, P2.7 1, P3.6 0, P3.7 1, P3.3 1.
  static constexpr Mcs51Mode SecuReadPattern{{0, 1, 0, 1, 1}};
  // The extra-row bytes Config writes: BSB, BSV, two as read, HSB, SSB.
  static constexpr int RowBytes = 6;

  QPushButton* btnMFG1 = nullptr;  // "MFG"

 public slots:
  void btnMFG1Click() { IDClick(); }

 protected:
  void StartControls() override;
  void EraseSequence() override;
  void WriteHsb(std::uint8_t hsb) override;
  void WriteRow() override;
  void HsbReadSetUp() override;
};

extern TAt89c51rd2x* At89c51rd2x;
