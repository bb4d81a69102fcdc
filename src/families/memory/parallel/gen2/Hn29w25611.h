#pragma once
// THn29w25611x: one 16-bit flash row (HN29V25611, 512 KB) whose bitstream,
// program command, erase and erase time come from the device-list entry:
// "pkg=" the package code (the bitstream), "we0=" the program command
// (0x42, 0x43, 0x47 or 0x48), "era=" 2901 for the chip erase, "dly=" its
// time. Chinese captions; no contact check and no chip-swap wait.
#include "families/memory/parallel/gen2/Gen2MemoryFrame.h"

class THn29w25611x : public TGen2MemoryFrame {
  Q_OBJECT
 public:
  explicit THn29w25611x(QWidget* parent = nullptr);
  ~THn29w25611x() override;

  QGroupBox* GroupBox2 = nullptr;  // "擦和写方式："
  QCheckBox* CheckBox5 = nullptr;  // "解保护(12V)"

  int PackageCode = 0;     // "pkg="
  int ProgramCommand = 0;  // "we0="
  int EraseDelay = 0;      // "dly="
  int EraseMode = 0;       // "era="

  // The bitstream of a package code; empty for a code the window does not know.
  static std::string PackageBitstream(int code);

  void InitDeviceTable() override;
  void StartSession() override;
  bool EnterProgramMode() override;

 public slots:
  void EraseClick() override;
  void Button1Click() override;

 protected:
  bool ReadWindowParams() override;
  bool ReadVccLevel(int& vcc) override;
  std::string RowBitstream() const override { return PackageBitstream(PackageCode); }
  void StartSupplies() override;
  bool ReadChipId() override;
  int IdBytesCompared() const override { return 2; }
  bool ContactCheckWanted() const override { return false; }
  bool CheckOnceInRun() const override { return false; }
  int ReadBlockSize() const override { return 2048; }
  int SpanEnd(bool forProgram) const override;
  int AlignEditValue(int field, int value) override;
  void ProgramSupplies() override;
  // The 12 V of "解保护(12V)" on the row's VPP pin, when the box is shown and ticked.
  void UnprotectVoltage();
  void ProgramStep(long long i, long long address, const unsigned char* bytes, bool secondByte) override;
};

extern THn29w25611x* Hn29w25611x;
