#pragma once
// TPW27x: Winbond W27E electrically erasable EPROMs, programmed as the UV
// EPROMs' block path with one 100 us pulse per byte at 12 V, erased with
// 14 V on VPP and A9.
#include <array>

#include "families/memory/parallel/eprom/EpromFrame.h"

class TPW27x : public TEpromFrame {
  Q_OBJECT
 public:
  explicit TPW27x(QWidget* parent = nullptr);
  ~TPW27x() override;

  // Socket pins of address bits 8 to 18.
  static constexpr std::array<int, 11> PW27AddressPins = {31, 30, 27, 29, 8, 32, 33, 7, 6, 34, 35};

  void StartSession() override;

 public slots:
  void WriteClick() override;
  void VerifyClick() override { VerifyRequested(); }
  void EraseClick() override;
};

extern TPW27x* PW27x;
