#pragma once
// TDsRAM: NVRAM modules (DS1220 to DS1250) and static RAMs (62512, W24129),
// written a byte at a time with one WE# strobe, read and verified in 1 KB
// blocks, and tested with a random pattern.
#include <array>

#include "families/memory/parallel/ParallelMemoryFrame.h"

struct DsRamRecord : TParallelMemoryFrame::DeviceRecord {
  int WePin = 0;          // socket pin of WE#
  bool Volatile = false;  // a plain static RAM: its contents need VCC
};

class TDsRAM : public TMemoryTableWindow<TParallelMemoryFrame, DsRamRecord, 9> {
  Q_OBJECT
 public:
  explicit TDsRAM(QWidget* parent = nullptr);
  ~TDsRAM() override;

  // Socket pins of address bits 8 to 18; WE# (33) goes high after them.
  static constexpr std::array<int, 11> RamAddressPins = {31, 30, 27, 29, 8, 32, 7, 35, 6, 34, 5};

  using RamRecord = DsRamRecord;

  QPushButton* Button3 = nullptr;  // "Rondom Test"

  void StartSession() override;

 public slots:
  void ReadClick() override;
  void WriteClick() override;
  void VerifyClick() override;
  void Button3Click();
  void OnClose() override;

 protected:
  void ProgramByte(int, unsigned char) override {}
  RunTable RunItems() override;

 private:
  // The blocks Program and Verify cover: from DeviceStart and BufferStart, whole
  // 1 KB blocks up to DeviceStart + DataLength, at most the device.
  long long BlockCount() const;
  // A RAM that forgets without VCC keeps it between operations.
  bool KeepVccBetweenOperations() const override { return CurrentRow() > 0 && Row().Volatile; }
};

extern TDsRAM* DsRAM;
