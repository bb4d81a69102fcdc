#pragma once
// TI82802ax: Intel 82802Ax firmware hubs and Atmel AT49LL0x0 in their
// parallel programming mode: single-cycle commands (0xFF array, 0x90 ID,
// 0x20/0x21 then 0xD0 block erase), the bitstream's program-and-step byte
// with 12 V on VPP, the 82802 blocks erased and read back up to five times,
// the AT49LL blocks from the row's block list.
#include <array>

#include "families/memory/parallel/firmwarehub/FirmwareHubFrame.h"

struct I82802Row : TFirmwareHubFrame::DeviceRecord {
  int VppPin = 0;                    // socket pin of VPP (12 V) for erase, program and ID read
  int BlockSize = 0;                 // erase step of the 82802 rows
  int BlockCount = 0;                // entries of BlockStarts (the AT49LL rows)
  int BootStart = 0;                 // blocks from here on take 0x21; -1: all of them
  const int* BlockStarts = nullptr;  // ascending starts, then the end and -1
};

class TI82802ax : public TMemoryTableWindow<TFirmwareHubFrame, I82802Row, 11> {
  Q_OBJECT
 public:
  explicit TI82802ax(QWidget* parent = nullptr);
  ~TI82802ax() override;

  using I82802Record = I82802Row;

  // The first row of the AT49LL chips, which erase from their block list.
  static constexpr int FirstBlockListRow = 8;
  // Erase attempts of one 82802 block.
  static constexpr int EraseAttempts = 5;

  // One command cycle at the address that is set.
  void WriteCommand(int command);
  // One block erase at b and the read-back of its first 1 KB: 1 blank, 0
  // not, -1 the read-back failed (it has reported).
  int EraseBlockAndCheck(int b);

 public slots:
  void ReadClick() override;
  void BlankClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void EraseClick() override;
  void MFGClick() override;

 protected:
  QString IdQuestion() const override { return "Type error!\nContinue?"; }
  bool ReadId() override;
  RunTable RunItems() override { return SinglePassRunItems(); }
};

extern TI82802ax* I82802ax;
