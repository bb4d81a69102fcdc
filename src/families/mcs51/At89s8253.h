#pragma once
// TAt89s8253x: the AT89S8253 in parallel mode, 12 KB of code flash and 2 KB of
// data EEPROM, which the buffer holds right after the code. Modes on P3.3 to
// P3.7, A8 to A15 on P2.0 to P2.7; code in 64-byte pages and data in 32-byte
// pages, each written by its PROG pulses and one 10 ms wait; a user fuse
// byte of four bits and three lock bits. Every handler checks the contacts
// first and powers the chip up by itself: there is no guard.
#include <array>
#include <cstdint>

#include "families/mcs51/Mcs51Frame.h"

class QLabel;

class TAt89s8253x : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TAt89s8253x(QWidget* parent = nullptr);
  ~TAt89s8253x() override;

  // Row: name, four bytes nothing reads (12, 19, 1, 1), the inclusive last
  // code address, two ints nothing reads (19, 18).
  struct Row8253 {
    const char* Name = "";
    std::uint8_t Unread[4] = {0, 0, 0, 0};
    int LastAddress = 0;
    int UnreadInts[2] = {0, 0};
  };
  DeviceTable<Row8253, 2> Rows;
  const Row8253& ChosenRow() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }

  static constexpr int DataSize = 0x800;  // the data EEPROM, after the code in the buffer
  static constexpr int CodePage = 64, DataPage = 32;

  // P3.3, P3.4, P3.5, P3.6, P3.7.
  static constexpr Mcs51Mode ReadCode{{0, 0, 1, 1, 1}};
  static constexpr Mcs51Mode ReadData{{0, 0, 0, 1, 1}};
  static constexpr Mcs51Mode WriteCode{{0, 1, 1, 1, 1}};
  static constexpr Mcs51Mode WriteData{{0, 1, 0, 1, 1}};
  static constexpr Mcs51Mode ChipErase{{1, 0, 1, 0, 0}};
  static constexpr Mcs51Mode ReadSignature{{0, 0, 1, 0, 0}};
  static constexpr Mcs51Mode WriteLockBits{{1, 0, 1, 1, 0}};
  static constexpr Mcs51Mode WriteFuse{{0, 1, 1, 0, 1}};
  static constexpr Mcs51Mode ReadFuse{{1, 1, 1, 0, 1}};

  // --- published components beyond the frame's --------------------------------
  // The Run boxes, named by their steps (the frame's CheckBox1 .. CheckBox5
  // and one more); CheckBox1 .. CheckBox7 are the lock and fuse bits here.
  QCheckBox* CheckEra = nullptr;  // "Erase"
  QCheckBox* CheckBla = nullptr;  // "Blank"
  QCheckBox* CheckWri = nullptr;  // "Programme"
  QCheckBox* CheckCon = nullptr;  // "Pro fuse"
  QCheckBox* CheckVer = nullptr;  // "Verify"
  QCheckBox* CheckSec = nullptr;  // "Security"
  QGroupBox* FuseGroup = nullptr;  // "fuse设置"
  QCheckBox* CheckBox6 = nullptr;  // fuse bit 2 "UsrRowPrgEn"
  QCheckBox* CheckBox7 = nullptr;  // fuse bit 3 "External Clock En"
  QGroupBox* LockGroup = nullptr;  // "加密方式"
  QPushButton* Config = nullptr;   // "Pro Fuse"
  QPushButton* Button2 = nullptr;  // "Read fuse"
  QLabel* Label1 = nullptr;        // the buffer's areas

  void InitDeviceTable() override;
  std::vector<FormatText> FormatTexts() const override;

  // Clock, pins, the read-code mode, a power cycle and a reset pulse, address
  // 0; sent. It never refuses.
  int EnterProgramMode();
  // The programming voltage onto the package's EA/VPP pin (queued).
  void VppOn();
  // Ticked boxes are programmed bits (0); the bits without a box are 1.
  std::uint8_t FuseByte() const;
  std::uint8_t LockByte() const;
  int CheckSignature() override;

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;
  void IDClick() override;
  void ConfigClick();   // "Pro Fuse"
  void Button2Click();  // "Read fuse"

 protected:
  // The frame's bar, buffer window and walk bounds cover the code and the
  // data EEPROM after it.
  int RowLastAddress() const override { return CodeLast() + DataSize; }
  int CodeLast() const { return ChosenRow().LastAddress; }
  bool AdaptRow() override;
  void StartControls() override {}
  void StartLevels() override;
  void ProgramByte(std::uint8_t data) override;
  RunTable RunItems() override;

 private:
  // One 256-byte reply of the mode at address 0 into UsbReply; false when
  // the reply came back short.
  bool ReadModeAtZero(const Mcs51Mode& mode);
  // The end of the fuse, lock and erase writes: the 10 ms the chip writes in,
  // supplies off, "OK" unless a write did not arrive.
  void FinishWrite(Operation& op);
  int vccMv_ = 5000;
  bool signatureRead_ = false;
};

extern TAt89s8253x* At89s8253x;
