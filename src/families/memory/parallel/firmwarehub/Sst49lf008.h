#pragma once
// TSst49lf008x: SST49LF002A to SST49LF008A firmware-hub/LPC flash in their
// parallel programming mode, JEDEC command cycles at 0x5555 and 0x2AAA, the
// bitstream's program-and-step byte with a read-back of every block, chip
// erase or 64 KB block erase ("sec=" in the entry).
#include <array>

#include "families/memory/parallel/firmwarehub/FirmwareHubFrame.h"

class QComboBox;

struct Sst49Row : TFirmwareHubFrame::DeviceRecord {
  int FirstAddress = 0;  // lowest chip address; the operations start there
};

class TSst49lf008x : public TMemoryTableWindow<TFirmwareHubFrame, Sst49Row, 5> {
  Q_OBJECT
 public:
  explicit TSst49lf008x(QWidget* parent = nullptr);
  ~TSst49lf008x() override;

  using Sst49Record = Sst49Row;

  QComboBox* Speed = nullptr;  // "Quick", "Slower": one or two pauses after each byte

  // One command cycle at 0x5555, at 0x2AAA, or at an address.
  void WriteAt5555(int data);
  void WriteAt2AAA(int data);
  void WriteAt(int address, int data);

 public slots:
  void ReadClick() override;
  void BlankClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void EraseClick() override;
  void MFGClick() override;

 protected:
  QString SessionCaption() const override { return {}; }
  void FamilyOptions() override;
  QString IdQuestion() const override { return "Error device type,continue?"; }
  bool ReadId() override;

 private:
  // The chip bytes Program and Verify cover: from max(FirstAddress,
  // DeviceStart) through DeviceStart + DataLength, at most the last address.
  bool HubSpan(int& first, int& last);
  void CycleAt(int pairFirst, int data);
  // Compares the block read into UsbReply with the buffer at chip address a,
  // up to the chip address last; on a difference the error text with the
  // address and both bytes, VCC off, OpAbort := 1, false.
  bool MatchesBuffer(long long a, long long last);
};

extern TSst49lf008x* Sst49lf008x;
