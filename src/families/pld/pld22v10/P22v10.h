#pragma once
// TP22V10x: 22V10 devices through the shift engine of "atf22v10b.bit". A
// row's fuses go in six at a time (0x38, bits 7-2), followed by the row
// address with its bits reversed; the chip's mode is set by lines of
// register 0x12 (Pld22V10Bits): line 3 program, line 4 the active-low
// pulse, line 5 erase, line 6 the macrocell fuses, which travel with each
// pair swapped.
#include <array>
#include <cstdint>

#include "families/pld/pld22v10/Pld22V10Frame.h"

class TP22V10x : public TPld22V10Frame {
  Q_OBJECT
 public:
  explicit TP22V10x(QWidget* parent = nullptr);
  ~TP22V10x() override;

  // The row address byte: the row's eight bits in reverse order.
  static std::uint8_t ReverseBits(std::uint8_t b);
  // The transfer position of macrocell fuse base + k, and back: each pair swapped.
  static int MacrocellPosition(int k) { return k ^ 1; }

  void InitDeviceTable() override;

  void EnterProgramMode() override;
  // A short reply fails the operation (false).
  bool ReadRow(int row, int count);
  void WriteRow(int row, int count) override;
  void WriteMacrocellConfig() override;
  // The 20 fuses as the chip holds them, in JEDEC order, into fuses[0..19].
  bool ReadMacrocellBits(unsigned char* fuses);
  bool ReadMacrocellConfig();

 public slots:
  void ReadRom() override;
  void EraseClick() override;

 protected:
  void AfterBitstreamReload() override;
  bool LoadsBitstreamAtStart() const override { return true; }
  const Texts22V10& Texts() const override;
  RowFault JudgeRows(int bits, bool progress, const std::function<char(int row, int bit)>& expected,
                     bool& readFailed) override;
  void BeforeUesRow() override;
  bool VerifyAfterArray(bool& readFailed) override;

 private:
  // The groups of six row-buffer characters from 0 to count - 1, each
  // queued as a 0x38 byte.
  void ShiftGroups(int count);
  void ProgramPulse();
  void EngineWidths(int out, int in);
};

extern TP22V10x* P22V10x;
extern const char* const P22v10NoFileText;
