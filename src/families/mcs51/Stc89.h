#pragma once
// TStc89x: the STC89C51RC to STC89C516RC+ in parallel mode. Each part has an
// application area (AP) from 0 and an ISP area higher up, walked as two areas
// with the gap between them left alone. The eight port-3 pins select the mode;
// the chip is read at VCC 4.4 V and erased and programmed at 5 V. Two option
// bytes (lock, ISP size and five more) come from the boxes and the ISP list.
#include <array>
#include <cstdint>

#include "families/mcs51/Mcs51Frame.h"

class QComboBox;
class QLabel;

class TStc89x : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TStc89x(QWidget* parent = nullptr);
  ~TStc89x() override;

  // Row: name, four bytes nothing reads (12, 0, 1, 1), the first address after
  // the AP area, the first ISP address and the device's last address.
  struct Stc89Row {
    const char* Name = "";
    std::uint8_t Unread[4] = {0, 0, 0, 0};
    int ApEnd = 0;
    int IspStart = 0;
    int IspEnd = 0;
  };
  DeviceTable<Stc89Row, 8> Rows;
  const Stc89Row& ChosenRow() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }
  int RowLastAddress() const override { return ChosenRow().IspEnd; }

  // Port-3 modes, on pins 17, 16, 15, 14, 13, 12, 11, 10.
  static constexpr Mcs51Mode Idle{{1, 1, 1, 0, 0, 1, 1, 1}};
  static constexpr Mcs51Mode ReadCode{{1, 1, 1, 0, 0, 1, 1, 0}};
  static constexpr Mcs51Mode ReadSignature{{0, 1, 1, 0, 0, 1, 1, 0}};
  static constexpr Mcs51Mode ChipErase{{1, 0, 0, 0, 0, 0, 1, 1}};
  static constexpr Mcs51Mode ProgramCode{{1, 0, 1, 1, 0, 0, 1, 1}};
  static constexpr Mcs51Mode ProgramOptions{{0, 1, 0, 1, 0, 0, 1, 1}};

  static constexpr int ReadMv = 4400;
  static constexpr int WriteMv = 5000;
  static constexpr int CaptionSets = 10;

  // --- published components (beside the frame's) -------------------------------
  QGroupBox* GroupBox2 = nullptr;  // the option boxes
  std::array<QCheckBox*, 8> OptionBoxes{};  // CheckBox01 .. CheckBox08
  QComboBox* ComboBox1 = nullptr;  // ISP size: "0K", "1K", "2K", "4K"
  QLabel* Label1 = nullptr;        // the AP addresses
  QLabel* Label2 = nullptr;        // the ISP addresses

  void InitDeviceTable() override;
  std::vector<FormatText> FormatTexts() const override;
  // The captions of set n ("cfg="), set 0 outside 0..9.
  static const std::array<const char*, 8>& BuildOptionCaptions(int set);

  int EnterProgramMode();
  // The byte on the data port, P3.1 low and a 50 us pulse on P3.2 (queued).
  void ProgramByte(std::uint8_t data) override;
  // The two option bytes the boxes and the ISP list give (a ticked box is a 0 bit).
  std::uint8_t OptionByte1() const;
  std::uint8_t OptionByte2() const;

 public slots:
  void ReadRom() override;  // its button stays hidden
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;  // "Option"
  void IDClick() override;       // "Read Opt"

 protected:
  void StartControls() override;
  void StartLevels() override;
  int CheckSignature() override;
  std::vector<BlockWalk> ChipWalks() override;
  int NextAreaStart(int address) const override;

 private:
  bool idRead_ = false;  // the last Read Opt brought its two bytes
  // Entry, current check, read-code mode and EA on the auxiliary supply, sent;
  // false ends the handler.
  bool EnterReadCode();
  // Entry, the write level, the mode and address 0, sent.
  void EnterWriteMode(const Mcs51Mode& mode);
};

extern TStc89x* Stc89x;
