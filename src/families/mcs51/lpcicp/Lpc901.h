#pragma once
// TLpc90x: the small LPC90x/91x flash 8051s in 8, 14 and 16 pins, in circuit
// through the serial engine of "lpc901.bit" (8 pins) or "lpc910.bit" (14 and
// 16), chosen by "pkg=" with the package's pins and mask. Every byte goes to
// the chip bit-reversed after 0x38 and comes back reversed through 0x39, as
// register/value pairs and one-byte reads. VCC is 3.3 V; no VPP. The flash
// (16-byte pages) cannot be read back here: Blank checks it whole.
#include <cstdint>

#include "families/kit/DeviceTable.h"
#include "families/mcs51/lpcicp/LpcIcpFrame.h"

class TLpc90x : public TLpcIcpFrame {
  Q_OBJECT
 public:
  explicit TLpc90x(QWidget* parent = nullptr);
  ~TLpc90x() override;

  struct DeviceRow {
    const char* Name = "";
    int VccPin = 0, GndPin = 0;
    int LastAddress = 0;
  };
  DeviceTable<DeviceRow, 4> Devices;
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Devices.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Devices[index])); }

  static constexpr int Vcc = 3300;

  // --- published components --------------------------------------------------
  QPushButton* ID = nullptr;       // "Read ID"
  QPushButton* Blank = nullptr;    // "Blank"
  QPushButton* Erase = nullptr;    // "Erase"
  QPushButton* Write = nullptr;    // "Programe"
  QPushButton* Config = nullptr;   // "Config"
  QPushButton* ReadCfg = nullptr;  // "Read Cfg"
  QPushButton* Verify = nullptr;   // "Run code"
  QPushButton* Button2 = nullptr;  // "Button2"
  QPushButton* Read1 = nullptr;    // "读程序"
  QPushButton* Button3 = nullptr;  // "读CRC" (hidden)
  QCheckBox* CheckBla = nullptr;   // "Blank"

  int Package = 0;  // "pkg="

  void StartSession() override;
  void InitDeviceTable();
  std::vector<FormatText> FormatTexts() const override;

  // --- serial primitives (queued; the callers flush) ----------------------------
  static std::uint8_t ReverseBits(std::uint8_t b);
  static void SendByte(std::uint8_t b);
  static void Capture();
  static void SendPair(std::uint8_t code, std::uint8_t value);
  void EnterProgramMode();
  // One configuration byte; true when the fifth status is good.
  bool WriteConfig(int index, std::uint8_t value);
  int CheckSignature();

 public slots:
  void IDClick();
  void BlankClick();
  void EraseClick();
  void WriteClick();
  void ConfigClick();
  void ReadConfigClick();
  void VerifyClick();
  void Button1Click();
  void Button2Click();
  void ReadRom();
  void Button3Click();

 protected:
  bool ReadConfigBytes() override;
  bool ConfigReadChecksContacts() const override { return true; }
  void AfterBitstreamReload() override { StartLevels(); }

 private:
  void StartLevels();
  // The status rounds: send 0x0F, capture, the wait; `rounds` times.
  static void StatusRounds(int rounds, std::uint8_t wait);
};

extern TLpc90x* Lpc90x;
