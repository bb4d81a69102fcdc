#pragma once
// TSst28vf040: the SST 28SF kind of 28F flash (28F256A to 28F040A rows): no
// VPP; a software data unprotect of seven read cycles before erase and
// program; chip erase (0x30 0x30) or erase of the 256-byte sectors that hold
// the chosen span (0x20 0xD0); auto-run.
#include "families/memory/parallel/pi28f/Pi28f.h"

class QGroupBox;
class QRadioButton;

class TSst28vf040 : public TPi28fxxx {
  Q_OBJECT
 public:
  explicit TSst28vf040(QWidget* parent = nullptr);
  ~TSst28vf040() override;

  static constexpr int SectorSize = 256;
  // The read cycles that switch the protection off.
  static constexpr std::array<int, 7> UnprotectReads = {0x1823, 0x1820, 0x1822, 0x0418, 0x041B, 0x0419, 0x041A};

  QGroupBox* RadioGroup1 = nullptr;  // "Erase mode"
  QRadioButton* ChipMode = nullptr;    // "CHIP"
  QRadioButton* SectorMode = nullptr;  // "SECTOR"

  void SdpUnprotect();
  void ReadAt(int address);
  void WriteCommand(int cmd);

 public slots:
  void EraseClick() override;

 protected:
  QString SessionCaption() const override { return QString(); }
  void ProgramSupplies() override { SdpUnprotect(); }
  void BlockVpp() override {}
  RunTable RunItems() override { return TParallelMemoryFrame::RunItems(); }
};

extern TSst28vf040* Sst28vf040;
