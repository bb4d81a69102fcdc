#pragma once
// The frame of the programmable-logic windows (GAL16V8/20V8, PALCE16V8,
// 22V10, 22CV10): their buttons and Run items, the device row, the row buffer
// that carries one '0'/'1' per bit of a chip row, and the fuse window that
// holds the map (DataBuffer[n] = JEDEC fuse n) in place of the hex window.
#include <cstdint>
#include <string>

#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"

class QGroupBox;
class TPldFileW;

// The columns of a logic device's row.
struct PldDeviceRow {
  const char* Name = "";
  int VppMv = 0;   // programming level
  int VppPin = 0;  // socket pins; a 20-pin chip sits at 11-30, a 24-pin chip at 9-32
  int VccPin = 0;
  int FuseWidth = 0;  // fuses a JEDEC line (input columns)
  int FuseRows = 0;   // product terms
  int Type = 0;       // the window's row protocol
  std::uint32_t MaskLo = 0;  // contact mask, socket pin p = bit p - 1
  std::uint32_t MaskHi = 0;
};

class TPldFrame : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TPldFrame(QWidget* parent = nullptr);

  // Bytes of the fuse map the windows pre-fill when they open the fuse
  // window and before a read.
  static constexpr int PrefillFuses = 6000;
  static constexpr int RowBufferSize = 200;

  QPushButton* Read1 = nullptr;    // "Read"
  QPushButton* Erase = nullptr;    // "Erase"
  QPushButton* Blank = nullptr;    // "Blank"
  QPushButton* Write = nullptr;    // "Program"
  QPushButton* Verify = nullptr;   // "Verify"
  QPushButton* Secrity = nullptr;  // "Security"
  QGroupBox* GroupBox1 = nullptr;  // "Run Item"
  QCheckBox* CheckBox1 = nullptr;  // "Erase"
  QCheckBox* CheckBox2 = nullptr;  // "Blank"
  QCheckBox* CheckBox3 = nullptr;  // "Program"
  QCheckBox* CheckBox4 = nullptr;  // "Verify"
  QCheckBox* CheckBox5 = nullptr;  // "Security"
  QPushButton* Button1 = nullptr;  // "Run"

  // One '0'/'1' character per bit of the row being written or read; kept
  // between operations.
  char RowBuffer[RowBufferSize] = {};

  DeviceTable<PldDeviceRow, 16> Devices;
  virtual void InitDeviceTable() = 0;
  const PldDeviceRow& Row() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Devices.Written(); }
  std::string DeviceRowName(int row) const override { return std::string(family::RowName(Devices[row])); }

  // The chosen row's fuse-map geometry: W, R and the first fuse after the array.
  int Width() const { return Row().FuseWidth; }
  int Terms() const { return Row().FuseRows; }
  int Base() const { return Row().FuseWidth * Row().FuseRows; }

 public slots:
  virtual void ReadRom() = 0;
  virtual void EraseClick() = 0;
  virtual void BlankClick() = 0;
  virtual void WriteClick() = 0;
  virtual void VerifyClick() = 0;
  virtual void SecrityClick() = 0;
  virtual void Button1Click() = 0;

 protected:
  std::uint64_t ContactMask() const override;

  // VPP, then VCC off the chip's pins.
  void ReleasePins();
  static bool FuseWindowOpen();
  // Opens the fuse window when none is open (the other buffer windows are
  // closed first) and pre-fills a new one with '1'; true when it was new.
  bool OpenFuseWindow();
  // DataBuffer[0 .. PrefillFuses) := fuse.
  static void FillFuses(char fuse);
  // The fuse window in the chosen row's geometry, redrawn and shown.
  void ShowFuseWindow();
  // Run: the ticked steps in order, refused (noMapText) when Program is
  // ticked and no fuse window is open.
  void RunItems(const std::vector<RunStep>& steps, const QString& successText,
                const QString& noMapText = QString::fromUtf8("必须打开文件才能执行写操作！"));
};
