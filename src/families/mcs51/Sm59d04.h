#pragma once
// TSm59d04x: SM89D02G2/SM89D04G2 (16 KB flash, an application area from 0 and
// an ISP area that ends at 3FFFh) in parallel mode. Every operation powers the
// chip inside a reset and unlocks it with an eight-byte code shifted MSB first
// into P1.2 (pin 3) clocked by P1.0 (pin 1); modes on PSEN, ALE and port 3;
// code in 64-byte pages framed by P3.4 and P3.7, each byte strobed by P3.1;
// two option bytes at option addresses 0 and 1. The gap between the two
// areas is neither read, compared nor written.
#include <array>

#include "families/mcs51/Mcs51Frame.h"

class TSm59d04x : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TSm59d04x(QWidget* parent = nullptr);
  ~TSm59d04x() override;

  // Name, four bytes nothing reads, the first address after the application
  // area, the first and the last address of the ISP area.
  struct D04Row {
    const char* Name = "";
    std::uint8_t Unread[4] = {0, 0, 0, 0};
    int ApEnd = 0;
    int IspStart = 0;
    int IspEnd = 0;
  };
  DeviceTable<D04Row, 4> Rows;
  const D04Row& ChosenRow() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }
  int RowLastAddress() const override { return ChosenRow().IspEnd; }

  static constexpr int KeyClockPin = 1, KeyDataPin = 3, P11Pin = 2;
  static constexpr int PageFramePin = 14, PageStrobePin = 17, ByteStrobePin = 11;
  static constexpr int PageBytes = 64;

  // A mode: bus mode, then the levels of pins 29, 30 and 10 to 17 (-1: left as it was).
  struct D04Mode {
    int bus;
    std::array<int, 10> levels;  // 29, 30, 10, 11, ..., 17
  };
  static constexpr D04Mode ReadCode{7, {0, 0, 1, 1, 1, 1, 0, 0, 0, 0}};
  static constexpr D04Mode ReadOptions{7, {1, 0, 1, 1, 1, 1, 0, 0, 0, 0}};
  static constexpr D04Mode EraseMode{15, {1, 0, 1, 0, 0, 0, 0, 1, 1, -1}};
  static constexpr D04Mode ProgramCode{15, {0, 0, -1, 0, 0, 0, 0, 0, 0, 0}};
  static constexpr D04Mode WriteOptions{15, {1, 0, 1, -1, 0, 0, 0, 0, 0, 0}};

  // --- published components beyond the frame's --------------------------------
  QGroupBox* OptionGroup = nullptr;  // "Option"
  QCheckBox* CheckBox01 = nullptr;   // "ext_isp_unlock"
  QCheckBox* CheckBox02 = nullptr;   // "Lock"
  QCheckBox* CheckBox03 = nullptr;   // "clk6t"
  QCheckBox* CheckBox04 = nullptr;   // "wdten"
  QCheckBox* CheckBox05 = nullptr;   // "clock_out_disable"

  // The unlock code the window sends: the stand-in, or the key file's.
  std::array<std::uint8_t, 8> UnlockCode{};

  void InitDeviceTable() override;
  // Power-up inside a reset and the unlock code (queued); returns 1.
  int EnterProgramMode();
  // One byte of the unlock code, MSB first, then a ninth clock with the data
  // line high and the waits after it (queued).
  void ShiftKeyByte(std::uint8_t b);
  void SetD04Mode(const D04Mode& mode, bool addressBetween);
  // Option bytes A (address 0) and B (address 1) from the boxes and RadioGroup1:
  // a ticked box is a 0 bit.
  std::uint8_t OptionByteA() const;
  std::uint8_t OptionByteB() const;
  // The area walk: from 0 to the application area's end, then the ISP area,
  // in steps of `step`; visit returns false to stop.
  bool WalkAreas(int step, const std::function<bool(int)>& visit) const;

 public slots:
  void ReadRom() override;        // "Read code"
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;     // "Programe"
  void SecrityClick() override;   // "Option"
  void IDClick() override;        // "Read Opt"

 protected:
  // The key file, when present, replaces the stand-in code; a malformed one
  // refuses the start.
  bool AdaptRow() override;
  void StartLevels() override;
  void StartControls() override;
  void ProgramByte(std::uint8_t data) override;
  RunTable RunItems() override;
  std::vector<FormatText> FormatTexts() const override;

 private:
  // A compare walk of the areas: false at the first byte that differs (text, OpAbort, progress, VCC off).
  bool CompareAreas(bool blank);
};

extern TSm59d04x* Sm59d04x;
