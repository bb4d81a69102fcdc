#pragma once
// TStc12c5x1: the STC12C1052 to STC12C5052 flash 8051s in DIP20, DIP28 and
// PLCC32, each package under its own bitstream. Addresses, data and command
// bytes go to the chip one at a time through port 1, each latched by a pulse
// on control line 7; lines 5 and 2 mark the address bytes, line 6 the
// command bytes. An eight-byte entry code follows every power-up. Four option
// bytes sit at chip addresses 0xF000 to 0xF003, outside the buffer.
#include <array>
#include <cstdint>
#include <vector>

#include "families/mcs51/Mcs51Frame.h"

class QLabel;

class TStc12c5x1 : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TStc12c5x1(QWidget* parent = nullptr);
  ~TStc12c5x1() override;

  static constexpr int OptionAddress = 0xF000;
  static constexpr int ChunkSize = 64;

  // --- published components (beside the frame's) ------------------------------
  QPushButton* Button2 = nullptr;  // "Read Opt"
  QGroupBox* GroupBox2 = nullptr;  // "Option (Checked=0)"
  QGroupBox* GroupBox3 = nullptr;  // "OR0"
  QGroupBox* GroupBox4 = nullptr;  // "OR2"
  QGroupBox* GroupBox5 = nullptr;  // "OR3"
  // OR0 bits 0..7, OR2 bits 0..7, OR3 bits 0..7: CheckBox6 .. CheckBox29.
  std::array<QCheckBox*, 24> OptionBoxes{};
  QLineEdit* Edit1 = nullptr;  // OR1, hexadecimal
  QLabel* Label1 = nullptr;    // "OR1 (IAP Memory):"
  int Or1 = 0xFF;              // the value Edit1 last held

  std::vector<std::uint8_t> EntryCode;

  void InitDeviceTable() override;
  std::vector<FormatText> FormatTexts() const override;

  // --- primitives (queued) ------------------------------------------------------
  static void SendByte(std::uint8_t b);
  static void SetAddress(int address);
  static void BeginRead(int address);
  static void WriteByteAt(int address, std::uint8_t value);
  int EnterProgramMode();

  // The option byte of group g (0: OR0, 1: OR2, 2: OR3) the boxes give.
  std::uint8_t OptionFromBoxes(int group) const;

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;  // "Option"
  void IDClick() override {}     // the window has no ID read
  void Button2Click();            // "Read Opt"

 protected:
  bool AdaptRow() override;
  void StartLevels() override;
  void ProgramByte(std::uint8_t) override {}  // bytes go through WriteByteAt

 private:
  // The 64-byte chunks from 0 to the row's last address after BeginRead(0).
  bool WalkChunks(const std::function<bool(int, const unsigned char*)>& visit);
  // Line 10 low, line 8 high, line 6 low and the 10 ms before writes.
  static void PrepareWrites();
};

extern TStc12c5x1* Stc12c5x1;
