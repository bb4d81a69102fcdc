#pragma once
// TP28cx: 5 V parallel EEPROMs 28C256 to 28C040A in 28- and 32-pin DIP:
// pages written byte by byte with a write strobe on the row's WE#, software
// data protection off and on; no erase and no blank check.
#include "families/memory/parallel/pagewrite/PageWriteFlashFrame.h"

class TP28cx : public TPageWriteFlashFrame {
  Q_OBJECT
 public:
  explicit TP28cx(QWidget* parent = nullptr);
  ~TP28cx() override;

  // 28-pin rows: address bits 8 to 14 on these socket pins, then WE# (33) high.
  static constexpr std::array<int, 7> AddressPins28 = {31, 30, 27, 29, 8, 32, 7};

  QCheckBox* CheckBox7 = nullptr;  // "Unprotect" (Run item; the frame's CheckBox5)

  void SetAddress(int address) override;

 protected:
  bool StartVccLevel(int& vcc) override {
    vcc = 5000;
    return true;
  }
  std::optional<QString> RowRefusal() const override;
  void QueuePage(int a, int f) override { QueueStrobedPage(a, f, RowStrobe()); }
  void AfterPageReadBack() override;
};

extern TP28cx* P28cx;
