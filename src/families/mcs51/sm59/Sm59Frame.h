#pragma once
// The SyncMOS-type flash 8051s with an in-system-programming boot area (ISP
// area) of n x 512 bytes at the top of their code, n = 0 to 8 (the SM59064 and
// SM59128 windows). No programming voltage: the chip writes at VCC on a pulse
// of P3.7 (pin 17), its modes on P3.4 and P3.5 (pins 14, 15) and patterns of
// P3.0 to P3.3. The chosen ISP size lives only in RadioGroup1: set and read
// back from the chip, and Blank and Verify leave that area out.
#include "families/mcs51/Mcs51Frame.h"

class TSm59Frame : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TSm59Frame(QWidget* parent = nullptr);

  // Name, four bytes nothing reads (12, 19, 1, 1), the inclusive last code address.
  struct SmRow {
    const char* Name = "";
    std::uint8_t Unread[4] = {0, 0, 0, 0};
    int LastAddress = 0;
  };
  static constexpr SmRow Device(const char* name, int last) { return {name, {12, 19, 1, 1}, last}; }
  DeviceTable<SmRow, 8> Rows;
  const SmRow& ChosenRow() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }
  int RowLastAddress() const override { return ChosenRow().LastAddress; }

  static constexpr int IspPageBytes = 512;
  static constexpr int IspLastCode = 8;
  // The ISP size register sits at 100h; code n is written at 100h + 2n.
  static constexpr int IspRegister = 0x100;
  static constexpr int StrobePin = 17;
  // Reads at 4.4 V, writes at 5 V.
  static constexpr int ReadMv = 4400, WriteMv = 5000;

  // --- published components beyond the frame's ----------------------------------
  QPushButton* Button2 = nullptr;  // clear the ISP size
  QPushButton* Button3 = nullptr;  // write the chosen ISP size
  QPushButton* Button4 = nullptr;  // "Read ISP"
  QCheckBox* CheckBox6 = nullptr;  // Run step: clear the ISP size
  QCheckBox* CheckBox7 = nullptr;  // Run step: write the ISP size

  // The ISP size code chosen in RadioGroup1.
  int IspCode() const;
  // Blank and Verify stop below the ISP area.
  int CheckBound() const override { return RowLastAddress() - IspCode() * IspPageBytes; }
  // Pin 14 from bit 0 of mode, pin 15 from bit 1 (queued).
  void SetModePins(int mode);
  void SetPins(std::initializer_list<int> pins, int level);

 public slots:
  virtual void Button2Click() = 0;
  virtual void Button3Click() = 0;
  virtual void Button4Click() = 0;
  // These parts have no signature step.
  void IDClick() override {}
  void SecrityClick() override = 0;
  // Read, Blank, Verify and Program: the window's power-up, read set-up and
  // control pins around the frame's walks.
  void ReadRom() override;
  void BlankClick() override;
  void VerifyClick() override;
  void WriteClick() override;

 protected:
  // What each window states for the shared handlers.
  const char* ReadText = "Read...";
  const char* ProgramText = "Programing...";
  // The opening text (none for nullptr), the VCC level, the window's power-up.
  virtual void Open(const char* text, int mv) = 0;
  // The pins of a code read.
  virtual void ReadSetup() = 0;
  // The pins of the program loop, up to the current check.
  virtual void ProgramSetup() = 0;
  // The control pins back high at the end of an operation.
  virtual void ReleaseControlPins() = 0;
  // A failing blank check takes VPP and VCC off, a failing verify VCC.
  void CompareFailedSupplies(bool blank) override;

  QString DeviceLabel() const override;
  void StartControls() override;
  // The read walk over the row into DataBuffer; false when a read failed.
  bool ReadWalk();
  // After a blank check or verify that passed: the text, OpAbort := 0 and
  // the progress at the check limit (the window has switched its pins).
  void CheckPassed(const char* text);
  // Read ISP's answer: selects the code in RadioGroup1 (the last item for a
  // code beyond it).
  void SelectIspCode(int code);
  // RadioGroup1 with the nine ISP sizes, code 2 chosen.
  void SetIspChoices(const char* title);
  // The table's first `rows` rows: the two windows share their names and
  // sizes, the SM59128 window adds the 128 KB row.
  void FillSharedRows(int rows);
};
