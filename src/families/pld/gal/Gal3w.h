#pragma once
// TGALx: GAL16V8 and GAL20V8 (A, B and D parts, ATF16V8, ATF20V8) through
// their serial edit mode: the row address and the mode on latch ports 1, 2
// and 3 of the base bitstream, the row's fuses shifted on pins 19 (data) and
// 18 (clock), the program strobe on pin 21, the data-out pin sampled with
// 0x03. Chip row r < W is JEDEC input column r (bit i = product term i);
// row W the UES, row 60 the configuration row, 61 security, 63 bulk erase.
#include <array>

#include "families/pld/PldFrame.h"

class TGALx : public TPldFrame {
  Q_OBJECT
 public:
  explicit TGALx(QWidget* parent = nullptr);
  ~TGALx() override;

  static constexpr int ConfigRow = 60;
  static constexpr int SecurityRow = 61;
  static constexpr int EraseRow = 63;
  static constexpr int ConfigBits = 82;
  static constexpr int EraseAttempts = 10;

  // The JEDEC fuse that bit b of the configuration row carries, as an offset
  // from the first fuse after the array (XOR, AC0, AC1, the product-term
  // disable fuses, SYN); every bit carries one.
  static int ConfigFuseOffset(int bit);

  void InitDeviceTable() override;
  void StartSession() override;

  void EnterProgramMode();
  // VPP onto the chip for the write only.
  void WriteRow(int row, int count);
  void ReadRow(int row, int count);
  void WriteRow16V8(int row, int count);
  void ReadRow16V8(int row, int count);
  void WriteRow20V8(int row, int count);
  void ReadRow20V8(int row, int count);
  void WriteConfigRow();
  void ReadConfigRow();
  int VerifyConfigRow();
  int ConfigErased();

 public slots:
  void ReadRom() override;
  void EraseClick() override;
  void BlankClick() override;
  void WriteClick() override;
  void VerifyClick() override;
  void SecrityClick() override;
  void Button1Click() override;

 protected:
  long long ProgressMax() const override { return Width() - 1; }
  bool DeviceRowFilled(int index) const override;

  // The supplies and settings of the start, made again after another
  // window's bitstream was replaced by this window's own.
  void AfterBitstreamReload() override;

  // What the PALCE window does differently.
  virtual bool SupplyCheck();
  virtual void EnterMode() { EnterProgramMode(); }
  virtual void WriteChipRow(int row, int count) { WriteRow(row, count); }
  virtual void ReadChipRow(int row, int count) { ReadRow(row, count); }
  virtual void RowProgress(int row) { ShowProgress(row); }
  virtual const char* NoFuseWindowText() const { return "Bad file format!"; }
  // The opening of Program and Verify: contact check, the fuse window, the
  // message, power-up and the current check; false ends the handler.
  bool OpenMapOperation(const char* text);
  // The fuse pattern written to the program rows and read from them.
  void ProgramArray();
  void ReadArrayInto();

  // The row of the 22V10A, which this protocol cannot program.
  static constexpr int Type22V10 = 3;
};

extern TGALx* GALx;
extern const char* const Gal22V10RowText;
extern const char* const GalEraseFailedText;
