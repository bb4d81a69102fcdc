#pragma once
// The frame of the ATmega161, ATmega162 and ATmega163 windows: page-wise flash
// writes, byte-wise EEPROM writes, a line step before every line change, an
// entry without clocks, one entry for each fuse byte, no calibration byte.
// The three share their rows; they differ in package handling, supply level,
// fuse layout and page waits.
#include <vector>

#include "families/avr/lines/page/AvrPage.h"

class QLineEdit;

class TAvrPage163Frame : public TAvrPageFrame {
  Q_OBJECT
 public:
  explicit TAvrPage163Frame(QWidget* parent = nullptr);

  QLineEdit* TypeNum = nullptr;  // the device name (the frame's Edit7)

  void InitDeviceTable() override;
  void WriteFuses(std::uint8_t low, std::uint8_t high, std::uint8_t extended) override;

 public slots:
  void SecrityClick() override;

 protected:
  // One fuse byte of a write: the byte and its BS1 and BS2 lines.
  struct FuseByteWrite {
    std::uint8_t value;
    bool bs1, bs2;
  };
  // The bytes WtFuseClick writes, from the boxes and the given bytes.
  virtual std::vector<FuseByteWrite> FuseByteWrites(std::uint8_t low, std::uint8_t high, std::uint8_t extended) const;

  // The page wait, and the one when Speed reads "快速写".
  int PageWaits = 30, FastPageWaits = 30;
  int FlashPageWaits() const override;
  void WriteEeprom() override { TAvrFrame::WriteEeprom(); }
  RunTable RunItems() override { return TAvrFrame::RunItems(); }
  // The DIP40 or 44-pin place of the ATmega161 and ATmega162 windows for the
  // chosen row; false (refused) for a row that sits elsewhere.
  bool Place8515Package();
};
