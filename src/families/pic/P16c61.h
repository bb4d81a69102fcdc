#pragma once
// TP16c6x: one-time-programmable PIC16C6x, 16C7x and 16C62x parts in 18-, 28-
// and 40-pin DIP, plain command form, programming pulses of a fixed count, no
// erase, no data EEPROM; a serial value written into the buffer before each
// chip of Run.
#include <functional>

#include "families/pic/PicFrame.h"

class TP16c6x : public TPicTableFrame<17> {
  Q_OBJECT
 public:
  explicit TP16c6x(QWidget* parent = nullptr);
  ~TP16c6x() override;

  QPushButton* SN = nullptr;  // "SN", hidden

  void StartSession() override;
  void InitDeviceTable() override;
  void ProgramWord(int word) override;
  int CheckSocket() { return ContactCheck() ? 1 : 0; }

  // The generator of the serial values (the runtime library's by default).
  std::function<int()> Random;

 public slots:
  void SNClick();

 protected:
  bool Guard(PicOp) override { return CheckSocket() != 0; }
  bool RunPrelude() override;
  int BuildConfigWord() const override;
  void ShowConfigWord(int word) override;

 private:
  std::uint64_t packageMask_ = 0;
};

extern TP16c6x* P16c6x;

// The 16C6x/7x rows, which the catalogue OTP window starts from too.
extern const std::array<PicDeviceRow, 17> P16c6xRows;
