#pragma once
// TP27x: UV EPROMs 2716 to 27080, programmed byte by byte with a pulse while
// the row's VPP level sits on its VPP pin; the 2716 rows with a positive pulse
// on CE/PGM and no read-back, the others with a PGM# pulse and a read-back of
// every 1 KB-aligned block.
#include <array>

#include "families/memory/parallel/eprom/EpromFrame.h"

class TFileFormatRadioGroup;

class TP27x : public TEpromFrame {
  Q_OBJECT
 public:
  explicit TP27x(QWidget* parent = nullptr);
  ~TP27x() override;

  // Socket pins of address bits 8 to 19.
  static constexpr std::array<int, 12> P27AddressPins = {31, 30, 27, 29, 8, 32, 33, 7, 6, 34, 35, 5};

  TFileFormatRadioGroup* RadioGroup1 = nullptr;  // "Speed"
  void StartSession() override;

  // Queues one program pulse: 1 ("High") to 5 ("Slowness") pulse units.
  void PulseDelay();

 public slots:
  void WriteClick() override;
  void VerifyClick() override { VerifyRequested(); }

 private:
  // The 2716 rows: a positive pulse on CE/PGM, a flush per byte, no read-back.
  void Program2716();
};

extern TP27x* P27x;
