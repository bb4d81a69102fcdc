#pragma once
// TW78e516x: the Winbond W78E51C ... W77E532 flash 8051s in parallel mode. The
// buffer holds the APROM and, right after it, the 4 KB LDROM that pin 16
// (P3.6) high selects; one configuration byte at FFFFh (pin 16 high) whose
// bits the eight boxes name by the entry's caption set. Pin 14 (P3.4) is the
// read enable and the program and erase strobe; the modes sit on pins 13, 12,
// 11, 10 and 15. Reads at 3.3 V, writes at 5 V.
#include <array>

#include "families/mcs51/Mcs51Frame.h"

class QLabel;

class TW78e516x : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TW78e516x(QWidget* parent = nullptr);
  ~TW78e516x() override;

  // Row: name, four bytes nothing reads (12, 0, 1, 1), the last APROM
  // address and the last address of APROM and LDROM together in the buffer.
  struct W78Row {
    const char* Name = "";
    std::uint8_t Unread[4] = {0, 0, 0, 0};
    int ApromLastAddress = 0;
    int LastAddress = 0;
  };
  DeviceTable<W78Row, 9> Rows;
  const W78Row& ChosenRow() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }
  int FirstDeviceRow() const override { return 0; }
  int RowLastAddress() const override { return ChosenRow().LastAddress; }

  // The names of the configuration bits, set n for the entry's "cfg=" n.
  static const std::array<std::array<const char*, 8>, 10> ConfigCaptionSets;
  static constexpr int ReadMv = 3300, WriteMv = 5000;
  static constexpr int StrobePin = 14, LdromPin = 16, ModePin15 = 15;

  // --- published components beyond the frame's --------------------------------
  QLabel* Label1 = nullptr;  // the APROM range
  QLabel* Label2 = nullptr;  // the LDROM range
  QGroupBox* GroupBox2 = nullptr;  // "Config(Chedcked = 0)"
  std::array<QCheckBox*, 8> ConfigBoxes{};  // CheckBox01 .. CheckBox08: bits 0 .. 7
  QCheckBox* CheckBox01 = nullptr;
  QCheckBox* CheckBox02 = nullptr;
  QCheckBox* CheckBox03 = nullptr;
  QCheckBox* CheckBox04 = nullptr;
  QCheckBox* CheckBox05 = nullptr;
  QCheckBox* CheckBox06 = nullptr;
  QCheckBox* CheckBox07 = nullptr;
  QCheckBox* CheckBox08 = nullptr;

  void InitDeviceTable() override;
  int GuardChip();
  void EnterProgramMode();
  // Drives pins 10, 11, 12, 13, in that order.
  void SetModePins(bool level13, bool level12, bool level11, bool level10);
  // The byte the boxes give: a ticked box programs its bit as 0.
  std::uint8_t ConfigByte() const;

 public slots:
  void ReadRom() override;
  void EraseClick() override;
  void BlankClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void IDClick() override;
  void SecrityClick() override;

 protected:
  QString DeviceLabel() const override;
  void StartControls() override;
  void StartLevels() override;
  // The auto-run wait looks at the 40 pins whatever the package.
  std::uint64_t ContactMask() const override { return Dip40Mask(); }
  void ProgramByte(std::uint8_t data) override;
  int CheckSignature() override;
  BlockWalk ChipWalk() override;
  void AfterBlockAddress(int address) override;
  RunTable RunItems() override;
  std::vector<FormatText> FormatTexts() const override;

 private:
  // The read mode: mode pins low, pins 16, 14, 15 low; sent.
  void ReadMode();
  // The walk ends at the APROM's end (Blank with "bla=").
  bool apromOnly_ = false;
};

extern TW78e516x* W78e516x;
