#pragma once
// The SyncMOS-type 8051s programmed byte by byte in the 40-pin socket or on
// the PLCC44 adapter (the SM8951, SM89516, SM2951 to SM2954, MSU2951 to
// MSU2958 and MSU2964 windows): A8 to A15 on pins 21 to 28, the chip's modes
// as patterns of P3.0 to P3.7, 256-byte replies (64-byte ones in the MSU2964
// mode). No signature. Each handler but Security runs a guard first: the
// contact check, then the window's own power steps; Run runs it once.
#include "families/mcs51/Mcs51Frame.h"

class TSmByteFrame : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TSmByteFrame(QWidget* parent = nullptr);

  // Name, four bytes nothing reads (12, 19, 1, 1), the inclusive last code
  // address and, in the SM8951 table, the number of erase pulses.
  struct SmRow {
    const char* Name = "";
    std::uint8_t Unread[4] = {0, 0, 0, 0};
    int LastAddress = 0;
    int ErasePulses = 0;
  };
  static constexpr SmRow Device(const char* name, int last, int pulses = 0) {
    return {name, {12, 19, 1, 1}, last, pulses};
  }
  DeviceTable<SmRow, 10> Rows;
  const SmRow& ChosenRow() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }
  int RowLastAddress() const override { return ChosenRow().LastAddress; }

  static constexpr int StrobePin = 17;

  void SetPins(std::initializer_list<int> pins, int level);
  // 12 V (or the window's level) on EA/VPP: the pin high, then the supply on it.
  void VppOn();

  // The guard of Read, Erase, Blank, Verify, Program and Run: the contact
  // check, then the window's power steps; false ends the handler.
  bool GuardChip();

  // Erase and Security of the 12 V windows: bus mode 15 with the address and
  // the data byte: the top address and 0xFF for an erase, address 0 and the
  // window's byte for security (queued).
  void EraseSetUp();
  void SecuritySetUp(std::uint8_t data);

  // The first steps of every power-up: VCC pin 40 and XTAL2 to the design,
  // VCC and the clock off (queued).
  void ReleaseForEntry();

 public slots:
  // These parts have no signature step.
  void IDClick() override {}
  // The guard, the window's power-up and read pins, the current check and
  // the walk.
  void ReadRom() override;
  void BlankClick() override;
  void VerifyClick() override;

 protected:
  enum class Access { Read, Blank, Verify };
  // What each window states for the three reads: its power-up, and its pins
  // of a code read (queued).
  virtual void ReadPowerUp() = 0;
  virtual void ReadPins(Access access) = 0;
  // The SM8951-type windows set the pins of a blank check after its current check.
  bool BlankPinsAfterCheck = false;
  // Whether VPP goes off before VCC at the end of a read, a blank check and a
  // verify that passed.
  struct {
    bool read = true, blank = true, verify = true;
  } VppOffAfter;
  const char* NoFileText = NoBufferWindowText;
  // The MSU windows' read pins: PSEN low, a pulse of ALE/PROG, P3.7 high for
  // a read, and the VPP level on EA through the model's auxiliary supply.
  void AuxSupplyReadPins(Access access);
  // The value of the chosen item of RadioGroup1 (of the item chosen at
  // creation when none is).
  int ChosenCount(std::initializer_list<int> counts, int createdItem) const;

  // The power steps after a contact check that passed (ground and VCC on in
  // most windows).
  virtual void GuardPower();
  // Edit7: the row's name without its first two characters.
  QString DeviceLabel() const override;
  void StartControls() override;

  // After a blank check or verify that passed: VPP off (when asked), VCC
  // off, the text, OpAbort := 0, the progress at the row's end.
  void Passed(const char* text, bool vppOff);
  // A failing blank check takes VPP and VCC off, a failing verify VCC.
  void CompareFailedSupplies(bool blank) override;

  // Run: the guard once, then the passes of the frame.
  RunTable RunItems() override;
};
