#pragma once
// TP89lpc932: the P89LPC93x/92x flash 8051s in circuit, in DIP28 or DIP20 on
// their rows' pins, through "p89lpc932.bit": control line 1 frames the
// register writes, line 2 takes the entry pulses, line 3 clocks; port 0
// selects the chip's register (address low, address high, data, command or
// status), port 1 carries the byte. Flash from address 0, erased to 00h;
// pages of "sec=" bytes; the configuration bytes (UCFG1, boot vector, boot
// status, SEC0..SEC7, the ID) by index, outside the buffer.
#include <cstdint>

#include "families/kit/DeviceTable.h"
#include "families/mcs51/lpcicp/LpcIcpFrame.h"

class TP89lpc932 : public TLpcIcpFrame {
  Q_OBJECT
 public:
  explicit TP89lpc932(QWidget* parent = nullptr);
  ~TP89lpc932() override;

  struct DeviceRow {
    const char* Name = "";
    int VccPin = 0, GndPin = 0;
    int LastAddress = 0;
    std::uint32_t MaskLo = 0, MaskHi = 0;
  };
  DeviceTable<DeviceRow, 8> Devices;
  const DeviceRow& Row() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Devices.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Devices[index])); }

  static constexpr const char* Bitstream = "p89lpc932.bit";
  static constexpr int MaxPageSize = 64;  // the chips' page buffer
  static constexpr int WaitReadyPolls = 20;

  // --- published components --------------------------------------------------
  QPushButton* ID = nullptr;       // "Read ID"
  QPushButton* Write = nullptr;    // "Programe"
  QPushButton* Erase = nullptr;    // "Erase"
  QPushButton* Verify = nullptr;   // "校对"
  QPushButton* Config = nullptr;   // "Config"
  QPushButton* ReadCfg = nullptr;  // "Read Sta"
  QPushButton* Read1 = nullptr;    // "读程序" (hidden)
  QPushButton* Blank = nullptr;    // "检查空片" (hidden)
  QPushButton* Button3 = nullptr;  // "读CRC" (hidden)

  int PageSize = 0;  // "sec="

  void StartSession() override;
  void InitDeviceTable();
  std::vector<FormatText> FormatTexts() const override;

  // --- interface primitives (queued; the callers flush) ------------------------
  static void IcpWritePort(int reg);
  static void IcpWriteByte(std::uint8_t value);
  static void IcpClockByte();
  static void IcpSetAddress(int address);
  static void ClockPulse();
  // Line 1 low, the command into register 3, line 1 high.
  static void GiveCommand(std::uint8_t command);
  // 0 once the status's bit 7 is clear, else the last status (still busy
  // after every poll, or a reply that came back short: 0x100).
  int IcpWaitReady();
  // In a power cycle of its own; IcpWaitReady's result.
  int IcpWriteConfig(int index, std::uint8_t value);
  void EnterProgramMode();
  int CheckSignature();

 public slots:
  void IDClick();
  void WriteClick();
  void EraseClick();
  void VerifyClick();
  void ConfigClick();
  void ReadConfigClick();
  void Button1Click();
  void ReadRom();
  void BlankClick();
  void Button3Click();

 protected:
  bool ReadConfigBytes() override;
  bool ConfigReadChecksContacts() const override { return false; }
  void AfterBitstreamReload() override { StartLevels(); }

 private:
  void StartLevels();
  // A write that the chip still runs after every poll: our message, OpAbort := 1.
  bool Ready(int waited);
  // The 64-byte chunks from 0 while they start below the row's end and at
  // or below the buffer window's; each read into dest(a) and handed to visit.
  bool ReadChunks(bool commandFirst, const std::function<unsigned char*(int)>& dest,
                  const std::function<bool(int, const unsigned char*)>& visit);
  // Contacts, the message, entry and the current check.
  bool OpenAccess(Operation& op, const char* text);
};

extern TP89lpc932* P89lpc932;
