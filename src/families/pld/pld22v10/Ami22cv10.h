#pragma once
// TAmi22cv10x: the 22CV10 family driven pin by pin on the base design. The
// mode is on latch port 1 (0x02 row program, 0x82/0x86 macrocell, 0xEA
// erase), a row's fuses go in on pin 19 clocked by pin 18, the six address
// bits through bit 2 of port 2, and the program strobe is pin 21 low while
// pin 11 is high. Reading returns eight product terms of one input column at
// a time: the term group on pins 15, 16 and bits 2-0 of port 2, a column
// step on pins 14/12, the terms in the two input ports (samples 0x02, 0x03).
//
// Fuse map as the 22V10's (5892 fuses): chip row r < 44 is input column r;
// the macrocell fuses 5808-5827 go in JEDEC order; row 44 carries the UES
// 5828-5891; row 61 is the security bit.
#include <array>
#include <cstdint>
#include <vector>

#include "families/pld/pld22v10/Pld22V10Frame.h"

class TAmi22cv10x : public TPld22V10Frame {
  Q_OBJECT
 public:
  explicit TAmi22cv10x(QWidget* parent = nullptr);
  ~TAmi22cv10x() override;

  static constexpr int RowType = 3;  // the rows the row write takes

  // The last values written to latch ports 1 and 2; they carry over from one
  // operation to the next.
  std::uint8_t PortShadow1 = 0;
  std::uint8_t PortShadow2 = 0;

  void InitDeviceTable() override;

  void EnterProgramMode() override;
  void WriteRow(int row, int count) override;
  void WriteMacrocellConfig() override;
  void SelectTermGroup(int group);
  // RowBuffer[i] := eight terms of column i (bit k = first term + k); a short
  // reply fails the operation (false).
  bool ReadColumns(int count);
  // Every array fuse ('0'/'1') from the 17 term-group reads into fuses[0 .. 5807].
  bool ReadArray(unsigned char* fuses);

 public slots:
  void ReadRom() override;
  void EraseClick() override;

 protected:
  bool LoadsBitstreamAtStart() const override { return false; }
  const Texts22V10& Texts() const override;
  // The window reads eight terms of one column at a time: the rows are
  // built from a read of the whole array, then judged in row order.
  RowFault JudgeRows(int bits, bool progress, const std::function<char(int row, int bit)>& expected,
                     bool& readFailed) override;
  // The pin and port commands are the base design's, which the pin-test
  // bitstream carries too.
  bool HoldsOwnBitstream() const override;

 private:
  void WritePort1(int value);
  void WritePort2(int value);
  void ClockPulse();
  void ProgramStrobe();
  std::vector<unsigned char> chipFuses_;
};

extern TAmi22cv10x* Ami22cv10x;
extern const char* const Ami22cv10NoFileText;
