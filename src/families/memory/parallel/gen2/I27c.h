#pragma once
// Ti27cx: 16-bit EPROMs (27C1024/27C2048/27C4096, 27C160, 27C322, 27V320)
// through per-row bitstreams: each word is programmed under VPP (12.7 V) with
// a pulse on the row's pulse line of "dly=" x 100 us, given 1, 2 or 4 times
// its length by ComboBox1. No erase.
#include "families/memory/parallel/gen2/Gen2MemoryFrame.h"

class QComboBox;

class Ti27cx : public TGen2MemoryFrame {
  Q_OBJECT
 public:
  explicit Ti27cx(QWidget* parent = nullptr);
  ~Ti27cx() override;

  QComboBox* ComboBox1 = nullptr;  // "1 time", "2 time", "4 time"
  QLabel* Label5 = nullptr;        // "Delsy"
  int EraseDelay = 0;              // "dly=": 100 us waits of one program pulse

  void InitDeviceTable() override;
  void StartSession() override;
  bool EnterProgramMode() override;
  // The word's pulses: the first character of ComboBox1's text.
  int PulseCount() const;
  void WriteIdCommand(int value);

 public slots:
  void Button1Click() override;

 protected:
  bool ReadWindowParams() override;
  void StartSupplies() override;
  bool ReadChipId() override;
  int IdBytesCompared() const override { return 2; }
  int SpanEnd(bool forProgram) const override;
  int AlignEditValue(int field, int value) override;
  bool ProgramOpening(int first) override;
  void ProgramStep(long long i, long long address, const unsigned char* bytes, bool secondByte) override;
  void ProgramClosing(long long address) override;
};

extern Ti27cx* I27cx;
