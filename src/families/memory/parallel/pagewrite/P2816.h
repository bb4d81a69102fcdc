#pragma once
// TP2816x: 5 V EEPROMs written byte by byte (2816, 2817, 28C16, 28C17, 2864,
// 28C64) in 24- and 28-pin DIP, with a per-byte delay chosen in the window
// (the row names its default) and chip clear with 12 V on OE#; no software
// data protection. Program and Verify cover the same bytes, as typed.
#include "families/memory/parallel/pagewrite/PageWriteFlashFrame.h"

class TP2816x : public TPageWriteFlashFrame {
  Q_OBJECT
 public:
  explicit TP2816x(QWidget* parent = nullptr);
  ~TP2816x() override;

  // Address bits 8 to 14 on these socket pins (a 24-pin chip sits with its
  // pin n in socket pin n + 8: A8 to A10 on 31, 30, 27; WE# on 29, VCC on 32).
  static constexpr std::array<int, 7> AddressPins28 = {31, 30, 27, 29, 8, 32, 7};
  // The row's Speed item at a start, and the 1 ms pauses of each item.
  static constexpr std::array<int, 5> DelayMs = {1, 2, 5, 10, 20};

  void SetAddress(int address) override;
  int DefaultDelay() const;

 public slots:
  void WriteClick() override { TParallelMemoryFrame::WriteClick(); }
  void EraseClick() override;
  void OnClose() override;

 protected:
  bool StartVccLevel(int& vcc) override {
    vcc = 5000;
    return true;
  }
  void FamilyOptions() override;
  QString SessionDeviceText() const override { return TParallelMemoryFrame::SessionDeviceText(); }
  std::optional<QString> RowRefusal() const override;
  int AlignEditValue(int, int value) override { return value; }
  void PowerUpChip() override;
  void ProgramBlock(int blockAddress, int first, int last) override;
  bool AfterProgramBlock(int blockAddress, int first, int last) override;
  void WriteByte(std::uint8_t data);
};

extern TP2816x* P2816x;
