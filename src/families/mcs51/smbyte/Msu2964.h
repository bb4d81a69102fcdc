#pragma once
// TMsu2964x: the MSU2964 and its smaller variants (4 KB to 64 KB), driven by
// byte commands of the kind JEDEC flash memories take: an unlock pair (0xAA
// at 0x5555, 0x55 at 0x2AAA) before a byte program (0xA0) or a chip erase
// (0x80, then 0x10). In its mode the low address byte goes out on the data
// port ([0x21, byte]) and the data byte on port 0, strobed by P3.7 while
// ALE/PROG is low; reads sample the data port (0x01), 64 bytes per reply.
// Erase unprotects the chip first.
#include "families/mcs51/smbyte/SmByteFrame.h"

class TMsu2964x : public TSmByteFrame {
  Q_OBJECT
 public:
  explicit TMsu2964x(QWidget* parent = nullptr);
  ~TMsu2964x() override;

  static constexpr int ReplyBytes = 64;

  void InitDeviceTable() override;
  // Ground, the clock on XTAL1, bus mode 1, VCC on, every pin low, then
  // ALE/PROG, P3.4 to P3.7 and EA high, PSEN low and a reset pulse (sent).
  void EnterProgramMode();
  // Port 0 := 0, A8 to A15 on their pins, the low byte on the data port.
  // (These stand in for the frame's in every walk of this window.)
  void SetAddress(int address);
  // The next low byte on the data port.
  void NextAddress();
  // The byte on port 0 and a strobe of P3.7 inside a pulse of ALE/PROG.
  void ProgramByte(std::uint8_t data) override;
  // One command cycle: the address, then the byte.
  void Cycle(int address, std::uint8_t data);
  void UnlockPair();
  // Clears the chip's protection (sent; supplies off at its end).
  void Unprotect();
  // Waits of 100 ms of the chosen "Time": 10, 20 or 30.
  int EraseWaits() const;

 public slots:
  void WriteClick() override;
  void EraseClick() override;
  void SecrityClick() override;

 protected:
  // The levels go out before the design is loaded.
  bool AdaptRow() override;
  void StartLevels() override;
  // VCC on and 10 ms: this guard grounds nothing.
  void GuardPower() override;
  // 64 samples of the data port per reply, the address stepped after each.
  BlockWalk ChipWalk() override;
  // A failing verify takes VPP off as well.
  void CompareFailedSupplies(bool /*blank*/) override { SuppliesOff(); }
  void ReadPowerUp() override { EnterProgramMode(); }
  void ReadPins(Access access) override { AuxSupplyReadPins(access); }
};

extern TMsu2964x* Msu2964x;
