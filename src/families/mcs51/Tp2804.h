#pragma once
// The Topro flash 8051s under "tp2804.bit" ("tp2804p44.bit" on the 44-pin
// adapter): the address on ports 0 (A0 to A7) and 1 (A8 to A15), the data
// out with [0x21, d], and an eight-line control latch on port 2 that the
// windows set in fixed sequences. TTp2804x works the parts of 4 KB to 64 KB
// with the lock byte at FFFFh; TTp2808x also the 128 KB PT2808, whose upper
// 64 KB latch bit 6 selects, with the lock byte in 1FF80h to 1FFFFh. The lock
// byte fixes the size of the chip's ISP space.
#include <cstdint>
#include <vector>

#include "families/mcs51/Mcs51Frame.h"

class QLabel;

// What tells the two windows apart.
struct ToproVariant {
  const char* caption;
  bool bankBit;             // TP2808: latch bit 6 is A16 from 10000h on
  int top;                  // the last address Program and Lock reach
  int lockFirst;            // the lock area: lockFirst to top
  int ispBase;              // the ISP space of item 0 begins here
  int rows;                 // device rows of the table
  int chosenItem;
};

class TTopro51 : public TMcs51Frame {
  Q_OBJECT
 public:
  TTopro51(const ToproVariant& variant, QWidget* parent);

  static constexpr int ProgramBlock = 64;
  static constexpr int IspStep = 0x200;
  static constexpr int LatchPort = 2, HighAddressPort = 1;
  static constexpr std::uint8_t BankBit = 0x40;

  const ToproVariant& Variant;

  // --- published components beyond the frame's --------------------------------
  QPushButton* Lock = nullptr;  // "Lock"
  QLabel* Label1 = nullptr;     // TP2808: "Power up boot：10000h"

  // The value last written to port 2; its bits carry over from one operation
  // to the next (all 0 when the window is created).
  std::uint8_t ControlLatch = 0;

  void InitDeviceTable() override;
  int CheckSocket();
  int GuardChip();
  void EnterProgramMode();
  // Both address ports. The frame's walks drive port 0 and call
  // AfterBlockAddress, which drives port 1.
  void SetAddress(int address);
  void WriteControlLatch();
  // Sets the bits of `set`, clears those of `clear`, writes the latch.
  void Latch(std::uint8_t set, std::uint8_t clear);
  // Programs image[start .. top] in blocks of 64 bytes, one flush each;
  // false when the contact or current check refused.
  bool ProgramFrom(int start, const std::vector<std::uint8_t>& image);
  // The lock byte of the chosen "ISP space" item: index x 32.
  std::uint8_t LockByte() const;
  // The image Program and Lock write: the buffer up to top, with `fill` in
  // the lock area. The buffer keeps what the user loaded.
  std::vector<std::uint8_t> ImageWithLockArea(std::uint8_t fill) const;

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override { LockClick(); }
  void IDClick() override {}
  void LockClick();

 protected:
  bool AdaptRow() override;
  void StartLevels() override;
  int CheckSignature() override { return 1; }
  void ProgramByte(std::uint8_t) override {}
  BlockWalk ChipWalk() override;
  void AfterBlockAddress(int address) override;
  bool Verified(long long address) const override;
  RunTable RunItems() override;
  std::vector<FormatText> FormatTexts() const override;

 private:
  int vccMv_ = 0;
  bool wholeRow_ = false;  // the walk ignores the buffer window's end
};

class TTp2804x : public TTopro51 {
  Q_OBJECT
 public:
  explicit TTp2804x(QWidget* parent = nullptr);
  ~TTp2804x() override;
};

class TTp2808x : public TTopro51 {
  Q_OBJECT
 public:
  explicit TTp2808x(QWidget* parent = nullptr);
  ~TTp2808x() override;
};

extern TTp2804x* Tp2804x;
extern TTp2808x* Tp2808x;
